// Serves the page (build/web/site) on this machine only, with the headers
// that make it cross-origin isolated, so that the browser gives it shared
// memory and the engine its threads:
//
//   node web/serve.mjs [--port N] [--no-isolation] [SITE]
//
// --no-isolation leaves the headers out, as most static hosting does: the
// page then runs the engine with one thread.  Port 0 takes a free port; the
// address is printed.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.png': 'image/png',
  '.map': 'application/json',
};

// Resolves with {server, url}.
export function serve(site, { port = 8080, isolated = true } = {}) {
  const root = path.resolve(site);
  const server = createServer((request, response) => {
    const headers = { 'Cache-Control': 'no-cache' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      headers['Cross-Origin-Resource-Policy'] = 'same-origin';
    }
    let file;
    try {
      const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      file = path.join(root, path.normalize(name));
      if (file !== root && !file.startsWith(root + path.sep)) throw new Error('outside the site');
      if (statSync(file).isDirectory()) file = path.join(file, 'index.html');
      statSync(file);
    } catch {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD' });
      response.end();
      return;
    }
    headers['Content-Type'] = Types[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, headers);
    if (request.method === 'HEAD') response.end();
    else createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 8080;
  let isolated = true;
  let site = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'web', 'site');
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--port') port = Number(args[++i]);
    else if (args[i] === '--no-isolation') isolated = false;
    else site = args[i];
  }
  try {
    statSync(path.join(site, 'index.html'));
  } catch {
    console.error(`no page in ${site}: build it first (npm run build --prefix web)`);
    process.exit(1);
  }
  const { url } = await serve(site, { port, isolated });
  console.log(`Brisel's page: ${url} (${isolated ? 'cross-origin isolated: threads' : 'not isolated: one thread'})`);
}
