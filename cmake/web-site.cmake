# Writes the page (cmake -P, from the site target of cmake/web.cmake): the
# files of web/page, the engine's two builds from ENGINE and the libraries
# the page uses from web/node_modules, with their licences, into SITE.
foreach(package cm-chessboard chess.js)
  if(NOT EXISTS ${WEB}/node_modules/${package}/package.json)
    message(FATAL_ERROR "The page's library ${package} is missing: install the page's packages with "
                        "npm ci --prefix ${WEB}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/engine ${SITE}/vendor/cm-chessboard ${SITE}/vendor/chess.js)
file(GLOB page_files ${WEB}/page/*)
file(COPY ${page_files} DESTINATION ${SITE})
file(COPY ${ENGINE}/brisel.js ${ENGINE}/brisel.wasm ${ENGINE}/brisel-threads.js ${ENGINE}/brisel-threads.wasm
          ${ENGINE}/brisel-threads.worker.js DESTINATION ${SITE}/engine)
file(COPY ${WEB}/node_modules/cm-chessboard/src ${WEB}/node_modules/cm-chessboard/assets
          ${WEB}/node_modules/cm-chessboard/LICENSE DESTINATION ${SITE}/vendor/cm-chessboard)
file(COPY ${WEB}/node_modules/chess.js/dist/esm/chess.js ${WEB}/node_modules/chess.js/LICENSE
     DESTINATION ${SITE}/vendor/chess.js)
