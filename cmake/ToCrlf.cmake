# cmake -DIN=FILE -DOUT=FILE -P ToCrlf.cmake: OUT is IN with CR LF line ends,
# as Windows' editors and consoles expect text.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
