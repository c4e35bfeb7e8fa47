// The hall of fame's server for the browser tests: the real zendrak-hall on 127.0.0.1 with a
// real SQLite file of its own, serving the built page at /play/.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SKIP, run, webDir } from './page.mjs';

export const replaysDir = join(webDir, '..', '..', 'replays');
export const readReplay = (name) => readFileSync(join(replaysDir, name), 'utf8');

// The hall's binary from the command line (after the page, the expected screen and zendrak),
// or a skip.
export function hallBinary() {
  const binary = process.argv[5];
  if (!binary || !existsSync(binary)) {
    console.log('SKIP: no zendrak-hall given (ZENDRAK_HALL off?)');
    process.exit(SKIP);
  }
  return binary;
}

// The same game with another name typed: the replay's name line is its third line.
export function withName(text, name) {
  const lines = text.split('\n');
  const head = lines[2].split(' ').slice(0, 2);
  lines[2] = [...head, ...Array.from(name, (c) => c.charCodeAt(0)), 13].join(' ');
  return lines.join('\n');
}

export class Hall {
  constructor(binary, pageDir, { port = 0, folder = null, args = [] } = {}) {
    this.binary = binary;
    this.pageDir = pageDir;
    this.port = port;
    this.ownFolder = folder === null;
    this.folder = folder ?? mkdtempSync(join(tmpdir(), 'zendrak-hall-web-'));
    this.store = join(this.folder, 'hall.sqlite');
    this.args = args;
    this.log = '';
  }

  // Starts it (on the same port as before, when it ran before), its log new; resolves once it
  // listens.
  async start() {
    this.log = '';
    this.process = spawn(this.binary, ['serve', '--listen', `127.0.0.1:${this.port}`, '--store',
                                       `sqlite:${this.store}`, '--page', this.pageDir,
                                       ...this.args], { stdio: ['ignore', 'ignore', 'pipe'] });
    this.ended = new Promise((resolve) => this.process.on('exit', resolve));
    const line = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the hall did not start: ${this.log}`)),
                               15000);
      this.process.stderr.on('data', (data) => {
        this.log += data;
        const found = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(this.log);
        if (found) {
          clearTimeout(timer);
          resolve(found);
        }
      });
      this.process.on('exit', (status) => {
        clearTimeout(timer);
        reject(new Error(`the hall ended (${status}): ${this.log}`));
      });
    });
    this.port = Number(line[1]);
    this.url = `http://127.0.0.1:${this.port}/`;
    return this;
  }

  async stop() {
    if (this.process && this.process.exitCode === null) {
      this.process.kill('SIGTERM');
      await this.ended;
    }
  }

  async close() {
    await this.stop();
    if (this.ownFolder) {
      rmSync(this.folder, { recursive: true, force: true });
    }
  }

  async post(text) {
    const response = await fetch(`${this.url}api/runs`, {
      method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: text });
    return { status: response.status, body: await response.json() };
  }

  async get(path) {
    const response = await fetch(`${this.url}${path.replace(/^\//, '')}`);
    return { status: response.status, body: await response.json() };
  }
}

// Runs the test body with a browser and a hall serving the page (its url the hall's own).
// expectedErrors: run()'s.
export function runWithHall(name, body, { expectedErrors, ...options } = {}) {
  return run(name, body, {
    expectedErrors,
    server: async (pageDir) => {
      const hall = await new Hall(hallBinary(), pageDir, options).start();
      return { hall, url: hall.url, server: { close: () => hall.close() } };
    },
  });
}
