// The engine's bench in headless Chromium, in the page's own worker: the
// speed of the WebAssembly engine where the page runs it.
//
//   node web/bench.mjs [--depth N] [--runs N] [--no-isolation] [SITE]
//
// Each run is one "bench N" (9 by default) in the same worker, one after the
// other: the first includes the browser's compiling of the engine's hot
// code, the later ones run on compiled code.  With --no-isolation the page
// is served without the cross-origin isolation headers, and the worker runs
// the build with one thread instead of the build with threads.  The browser
// is BRISEL_CHROMIUM or chromium on the path.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
let depth = 9;
let runs = 2;
let isolated = true;
let site = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'web', 'site');
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--depth') depth = Number(args[++i]);
  else if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--no-isolation') isolated = false;
  else site = args[i];
}

const { server, url } = await serve(site, { port: 0, isolated });
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(url);
  const lines = await page.evaluate(
    ([command, count]) =>
      new Promise((resolve, reject) => {
        const worker = new Worker('worker.js');
        const results = [];
        worker.onmessage = (event) => {
          const m = event.data;
          if (m.type === 'ready') results.build = m.build;
          if (m.type === 'failed') reject(new Error(m.reason));
          if (m.type !== 'line' || !m.line.startsWith('nodes = ')) return;
          results.push(m.line);
          if (results.length < count) worker.postMessage(command);
          else resolve([results.build, ...results]);
        };
        worker.postMessage(command);
      }),
    [`bench ${depth}`, runs],
  );
  const [build, ...results] = lines;
  results.forEach((line, i) => console.log(`${build} run ${i + 1}: ${line}`));
} finally {
  await browser.close();
  server.close();
}
