# Read by cpack for each generator: the DEB generator and the gzip header of
# the .tar.gz take their time from SOURCE_DATE_EPOCH in cpack's environment.
# A .zip stores the local time of each file: local time is UTC here.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CALCULATORS_SOURCE_DATE_EPOCH})
set(ENV{TZ} UTC)
