# Writes ledgora.ini with fresh random secrets when it does not exist yet.
# An existing file is never touched: the data files of this installation
# are keyed with its dataFileKey.
if(EXISTS "${INI_FILE}")
    return()
endif()

function(random_secret out)
    file(READ /dev/urandom bytes LIMIT 24 HEX)
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

random_secret(data_key)
random_secret(admin_password)
get_filename_component(dir "${INI_FILE}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${INI_FILE}.tmp"
"[General]
dataFileKey=${data_key}
defaultAdminPassword=${admin_password}
websiteUrl=https://www.mirzol.fr/ledgora
contactUrl=https://www.mirzol.fr/contact
")
file(RENAME "${INI_FILE}.tmp" "${INI_FILE}")
file(CHMOD "${INI_FILE}" PERMISSIONS OWNER_READ OWNER_WRITE)
message(STATUS "Generated new installation file ${INI_FILE}")
