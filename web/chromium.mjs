// Headless Chromium for the page's tests and its bench, driven through
// playwright-core: the browser named by BRISEL_CHROMIUM or chromium on the
// path (playwright-core downloads none).
import { existsSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

// Chromium's own connections go nowhere on a closed network.
const Args = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// The browser's path, or '' where there is none.
export function findChromium() {
  if (process.env.BRISEL_CHROMIUM) return process.env.BRISEL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (existsSync(file)) return file;
    }
  }
  return '';
}

// A fresh headless browser with a profile of its own; its sandbox cannot
// start as root.
export function launchChromium(executablePath = findChromium()) {
  if (!executablePath) throw new Error('no chromium on the path: install it or set BRISEL_CHROMIUM');
  return chromium.launch({
    executablePath,
    args: Args,
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
  });
}
