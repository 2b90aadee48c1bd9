# Draws the program's icon: the logo (light shapes on a transparent ground) on the brand's
# green square with rounded corners, the way the interface shows its logo.
#   cmake -DLOGO=<logo.svg> -DOUT=<icon.svg> -P make_icon.cmake
file(READ "${LOGO}" svg)
string(FIND "${svg}" "</defs>" at)
if(at LESS 0)
  message(FATAL_ERROR "${LOGO}: no </defs> to put the ground after")
endif()
# 24% corner radius and the brand colour, as the .logo element in theme.css.
string(REPLACE "</defs>" "</defs>\n  <rect width=\"512\" height=\"512\" rx=\"122.88\" fill=\"#07644f\"/>" svg "${svg}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}" "${svg}")
