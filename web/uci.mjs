// The WebAssembly engine under node as a UCI engine on standard input and
// output, as the native one is: what a tournament manager or the tests start.
//
//   node web/uci.mjs BUILD/brisel.js [bench [depth] | --help | --version]
//   node web/uci.mjs BUILD/brisel-threads.js       (Threads above 1)
//
// Lines on standard input go into the engine's input queue as they come;
// the end of input is the engine's end of input.  The engine's exit status
// is this program's.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [engineFile, ...args] = process.argv.slice(2);
if (!engineFile || !engineFile.endsWith('.js')) {
  process.stderr.write('usage: node uci.mjs BUILD/brisel.js [engine arguments]\n');
  process.exit(2);
}
const enginePath = path.resolve(engineFile);
const factory = createRequire(import.meta.url)(enginePath);

const engine = await factory({
  arguments: args,
  // The module is read here: node's fetch cannot load a file.
  wasmBinary: readFileSync(enginePath.replace(/\.js$/, '.wasm')),
  print: (line) => process.stdout.write(line + '\n'),
  printErr: (line) => process.stderr.write(line + '\n'),
  onExit: (status) => process.exit(status),
});

process.stdin.on('data', (chunk) => engine.sendInput(chunk.toString('utf8')));
process.stdin.on('end', () => engine.endInput());
