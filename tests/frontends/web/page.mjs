// What every browser test of the page shares: the built page served on 127.0.0.1, headless
// Chromium driven by puppeteer-core, and ways to wait for the canvas to show a picture.
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SKIP = 77;
const here = dirname(fileURLToPath(import.meta.url));
export const webDir = here;
const chromium = '/usr/bin/chromium';

// Exits with 77 and says why when the page cannot be tested here.
export function skipUnless(pageDir) {
  const missing = [];
  if (!existsSync(join(pageDir, 'zendrak.wasm'))) {
    missing.push(`no built page in ${pageDir} (emscripten missing?)`);
  }
  if (!process.argv[3] || !existsSync(process.argv[3])) {
    missing.push('no web_expected_screen program given');
  }
  if (!existsSync(chromium)) {
    missing.push('no chromium (apt-get install chromium)');
  }
  if (!existsSync(join(webDir, 'node_modules', 'puppeteer-core'))) {
    missing.push('no puppeteer-core (npm ci in tests/frontends/web/)');
  }
  if (missing.length > 0) {
    console.log(`SKIP: ${missing.join('; ')}`);
    process.exit(SKIP);
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// Serves pageDir on a free port of 127.0.0.1; answers the server and its address. servePy:
// with tools/serve.py, the server `make serve` runs, in place of the tests' own.
export async function serve(pageDir, { servePy = false } = {}) {
  if (servePy) {
    return serveWithTool(pageDir);
  }
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = join(pageDir, path === '/' ? 'index.html' : path);
    if (!file.startsWith(pageDir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

async function serveWithTool(pageDir) {
  const tool = spawn(process.env.PYTHON ?? 'python3',
                     [join(here, '..', '..', '..', 'tools', 'serve.py'), pageDir, '0'],
                     { stdio: ['ignore', 'pipe', 'ignore'] });
  const line = await new Promise((resolve, reject) => {
    let out = '';
    tool.stdout.on('data', (data) => {
      out += data;
      if (out.includes('\n')) {
        resolve(out);
      }
    });
    tool.on('exit', (status) => reject(new Error(`tools/serve.py ended (${status}): ${out}`)));
  });
  const ended = new Promise((resolve) => tool.on('exit', resolve));
  const server = {
    closeAllConnections() {},
    close(done) {
      tool.kill();
      ended.then(() => done && done());
    },
  };
  return { server, url: `http://127.0.0.1:${/127\.0\.0\.1:(\d+)/.exec(line)[1]}/` };
}

export async function launch() {
  const require = createRequire(join(webDir, 'package.json'));
  const puppeteer = require('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'zendrak-chromium-'));
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', '--disable-gpu', `--user-data-dir=${profile}`,
                '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           protocolTimeout: 60000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Every console error and uncaught exception of any page the test opens; run() fails the test
// when there is one.
const pageErrors = [];

// A new tab with storage of its own, loaded up to its start screen.
// viewport: puppeteer's, for a phone's size and touch screen.
export async function openPage(browser, url, { beforeLoad, viewport } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (viewport) {
    await page.setViewport(viewport);
  }
  const errors = pageErrors;
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad);
  }
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(
    () => 'ready' in document.getElementById('start-text').dataset,
    { timeout: 20000 });
  return { page, errors, context };
}

// From the start screen past the opening notice (its key x) to the speed screen.
export async function toSpeedScreen(page) {
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.keyboard.press('x');
  await waitForPicture(page, expectedScreen(['x']).pictures);
}

// From the start screen at speed I with the name Zo to the level pause; answers its pictures.
export async function toLevelPause(page) {
  await toSpeedScreen(page);
  await page.keyboard.press('i');
  await page.keyboard.type('Zo');
  await page.keyboard.press('Enter');
  const pause = expectedScreen(['x', 'i', 'text:Zo', 'Enter']).pictures;
  await waitForPicture(page, pause);
  return pause;
}

// The canvas's 720 x 400 RGBA pixels as the page holds them.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Waits until the canvas shows one of the pictures; answers which, or throws with the closest.
export async function waitForPicture(page, pictures, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let best = Infinity;
  for (;;) {
    const pixels = await canvasPixels(page);
    for (let i = 0; i < pictures.length; ++i) {
      const differ = countDifferent(pixels, pictures[i]);
      if (differ === 0) {
        return i;
      }
      best = Math.min(best, differ);
    }
    if (Date.now() > deadline) {
      throw new Error(`the canvas never showed the expected picture (closest: ${best} pixels differ)`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export function countDifferent(a, b) {
  let differ = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
      ++differ;
    }
  }
  return differ + Math.abs(a.length - b.length) / 4;
}

// The pictures of the screen the game shows after these keys (a headless run through the
// rasteriser), in each blink and cursor phase; the champions table's bytes after the run; and
// with '--reads' among the args, the moments (ms) of the game's key reads after its last wait
// for a key, counted from the end of that wait.
export function expectedScreen(args) {
  const dir = mkdtempSync(join(tmpdir(), 'zendrak-expected-'));
  try {
    const out = join(dir, 'screen.rgba');
    const printed = execFileSync(process.argv[3], [out, ...args], { encoding: 'utf8' });
    const all = readFileSync(out);
    const size = 720 * 400 * 4;
    const pictures = [];
    for (let i = 0; i + size <= all.length; i += size) {
      pictures.push(all.subarray(i, i + size));
    }
    const lines = printed.trim().split('\n');
    const reads = (lines[2] ?? '').trim().split(' ').filter(Boolean).map(Number);
    return { pictures, champs: Buffer.from(lines[1] ?? '', 'hex'), reads };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The columns of row 23 that show the gun as it stands in column 40 of the level pause's
// picture.
export async function gunColumns(page, pausePicture) {
  const gun = cellPixels(pausePicture, 23, 40);
  const pixels = await canvasPixels(page);
  const cols = [];
  for (let col = 1; col <= 80; ++col) {
    if (cellPixels(pixels, 23, col).equals(gun)) {
      cols.push(col);
    }
  }
  return cols;
}

// The 9 x 16 pixels of the cell at row, col (from 1), from a 720 x 400 RGBA picture.
export function cellPixels(picture, row, col) {
  const out = Buffer.alloc(9 * 16 * 4);
  for (let y = 0; y < 16; ++y) {
    const from = (((row - 1) * 16 + y) * 720 + (col - 1) * 9) * 4;
    picture.copy(out, y * 9 * 4, from, from + 9 * 4);
  }
  return out;
}

// Reads text through the settings panel's file input, as the file name in folder; answers the
// panel's note.
export async function importSettings(page, folder, name, text) {
  const path = join(folder, name);
  writeFileSync(path, text);
  await page.evaluate(() => { document.getElementById('settings-note').textContent = ''; });
  await (await page.$('#settings-import')).uploadFile(path);
  return until(`${name} read`, () => page.$eval('#settings-note', (p) => p.textContent));
}

export async function until(what, test, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export function check(condition, message) {
  if (!condition) {
    throw new Error(message);
  }
}

// Runs the test body with a served page and a browser, and reports in ctest's terms.
// options: serve()'s; or server, a function of the page's folder that serves it in place of
// serve() and answers as it does (and more, handed to the body); expectedErrors, a pattern of
// the console's errors the test causes on purpose.
export async function run(name, body, options = {}) {
  const pageDir = process.argv[2];
  skipUnless(pageDir);
  const served = options.server ? await options.server(pageDir) : await serve(pageDir, options);
  const { server } = served;
  const browser = await launch();
  let failed = false;
  try {
    await body({ browser, pageDir, ...served });
    const errors = pageErrors.filter((error) => !options.expectedErrors?.test(error));
    check(errors.length === 0, `the page reported errors: ${errors.join(' | ')}`);
    console.log(`PASS: ${name}`);
  } catch (error) {
    failed = true;
    console.log(`FAIL: ${name}: ${error && error.stack ? error.stack : error}`);
  } finally {
    await browser.close();
    await server.close();
  }
  process.exit(failed ? 1 : 0);
}
