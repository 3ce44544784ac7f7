#pragma once
// What the two programs write around the numbers, as the end-to-end tests
// expect it (line ends as "\n"), and which program a case runs. file_input.sh
// reads the texts from here too: each stays one line of the form
// `inline const std::string name = "text";`.

#include <array>
#include <string>

#include "run_program.hpp"

enum class calculator { power, cylinder };

inline std::string path_of(calculator c) {
  return c == calculator::power ? power_program() : cylinder_program();
}
inline std::string name_of(calculator c) { return c == calculator::power ? "power" : "cylinder"; }

inline const std::string power_base_prompt = "Podaj podstawe: ";
inline const std::string power_exponent_prompt = "Podaj wykladnik: ";
inline const std::string cylinder_radius_prompt = "Podaj promien podstawy walca: ";
inline const std::string cylinder_height_prompt = "Podaj wysokosc walca: ";

// Both prompts of a program, in the order it writes them.
inline std::array<std::string, 2> prompts_of(calculator c) {
  if (c == calculator::power) return {power_base_prompt, power_exponent_prompt};
  return {cylinder_radius_prompt, cylinder_height_prompt};
}
inline const std::string power_prompts = power_base_prompt + power_exponent_prompt;
inline const std::string cylinder_prompts = cylinder_radius_prompt + cylinder_height_prompt;
inline const std::string& all_prompts_of(calculator c) {
  return c == calculator::power ? power_prompts : cylinder_prompts;
}

inline const std::string area_label = "Pole walca jest rowne: ";
inline const std::string volume_label = "Objetosc walca jest rowna: ";
// What cylinder writes after its prompts.
inline std::string areas(const std::string& area, const std::string& volume) {
  return area_label + area + "\n" + volume_label + volume;
}
