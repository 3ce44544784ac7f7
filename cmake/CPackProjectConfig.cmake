# Read by cpack for each generator: the DEB generator and the gzip header of
# the .tar.gz take their time from SOURCE_DATE_EPOCH in cpack's environment.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CALCULATORS_SOURCE_DATE_EPOCH})
