// The engine's Web Worker: loads the WebAssembly engine and passes UCI lines
// both ways, so that the page never waits for a search.  Where the page is
// cross-origin isolated the browser gives it shared memory, and the build
// with threads runs; elsewhere the build with one thread.
//
// From the page: a command line (a string).  To the page:
//   {type: 'ready', threads, build}   the engine runs
//   {type: 'line', line}              a line of its output
//   {type: 'failed', reason}          it could not start or it broke down
//   {type: 'exit', status}            it ended (quit)
'use strict';

const threads = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
const build = threads ? 'brisel-threads' : 'brisel';
const engineDir = new URL('engine/', self.location.href).href;
let engine = null;
const early = [];  // lines sent before the engine was up

self.onmessage = (event) => {
  const text = String(event.data) + '\n';
  if (engine) engine.sendInput(text);
  else early.push(text);
};

function failed(reason) {
  self.postMessage({ type: 'failed', reason: String(reason && reason.message ? reason.message : reason) });
}

try {
  if (typeof WebAssembly !== 'object') throw new Error('this browser cannot run WebAssembly');
  importScripts(engineDir + build + '.js');
  self.Brisel({
    mainScriptUrlOrBlob: engineDir + build + '.js',
    locateFile: (file) => engineDir + file,
    print: (line) => self.postMessage({ type: 'line', line }),
    printErr: (line) => console.warn('engine:', line),
    onExit: (status) => self.postMessage({ type: 'exit', status }),
    onAbort: (what) => failed(`the engine stopped: ${what}`),
  }).then(
    (module) => {
      engine = module;
      self.postMessage({ type: 'ready', threads, build });
      for (const text of early) engine.sendInput(text);
      early.length = 0;
    },
    failed,
  );
} catch (error) {
  failed(error);
}
