# The WebAssembly build, in <build>/web of the host build: keycomp.wasm and
# keydump.wasm alone (src/web/web_programs.cmake). The host build makes the
# page around them (src/web/site.cmake) and tests them.
