# Writes ledgora.ini with fresh random secrets when it does not exist yet.
# An existing file is never touched: the data files of this installation
# are keyed with its dataFileKey.
if(EXISTS "${INI_FILE}")
    return()
endif()

# 24 bytes from the system's random source, in hexadecimal: /dev/urandom,
# or OpenSSL's where there is none (Windows).
find_program(OPENSSL_PROGRAM openssl)
function(random_secret out)
    if(EXISTS /dev/urandom)
        file(READ /dev/urandom bytes LIMIT 24 HEX)
    elseif(OPENSSL_PROGRAM)
        execute_process(COMMAND ${OPENSSL_PROGRAM} rand -hex 24 OUTPUT_VARIABLE bytes
                        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    else()
        message(FATAL_ERROR "No random source (/dev/urandom or openssl) to make ${INI_FILE}")
    endif()
    string(LENGTH "${bytes}" length)
    if(NOT length EQUAL 48)
        message(FATAL_ERROR "Could not read 24 random bytes for ${INI_FILE}")
    endif()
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
