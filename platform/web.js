// The JavaScript half of platform/web.cpp, put into brisel.js and
// brisel-threads.js ahead of emscripten's own code: the host's side of the
// engine's input queue.
//
//   Module.sendInput(text)  queues text (command lines, each ending with LF)
//   Module.endInput()       the end of input, after what is queued
//
// Text the queue cannot take yet waits here and is offered again shortly.
// In the build without threads the engine sleeps while it waits for input;
// each delivery wakes it on the next turn of the host's event loop.

var webPending = [];      // bytes (Uint8Array) not yet in the queue
var webEndPending = false;
var webRetry = null;
var webEncoder = new TextEncoder();

function webWakeEngine() {
  var wake = Module['wakeEngine'];
  if (!wake) return;
  Module['wakeEngine'] = null;
  setTimeout(wake, 0);
}

function webFlushInput() {
  webRetry = null;
  var buffer = Module['_web_input_buffer']();
  var size = Module['_web_input_buffer_size']();
  var delivered = false;
  while (webPending.length) {
    var bytes = webPending[0];
    var part = bytes.subarray(0, Math.min(size, bytes.length));
    // A fresh view: with threads the memory may have grown on another thread.
    new Uint8Array(wasmMemory.buffer, buffer, part.length).set(part);
    var taken = Module['_web_input'](part.length);
    if (taken > 0) delivered = true;
    if (taken < bytes.length) webPending[0] = bytes.subarray(taken);
    else webPending.shift();
    if (taken < part.length) break;  // the queue is full
  }
  if (!webPending.length && webEndPending) {
    webEndPending = false;
    Module['_web_input_end']();
    delivered = true;
  }
  if (delivered) webWakeEngine();
  if (webPending.length || webEndPending) webRetry = setTimeout(webFlushInput, 10);
}

Module['sendInput'] = function(text) {
  webPending.push(webEncoder.encode(text));
  if (!webRetry) webFlushInput();
};

Module['endInput'] = function() {
  webEndPending = true;
  if (!webRetry) webFlushInput();
};
