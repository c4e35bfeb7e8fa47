// Replays: every run is recorded in memory; a link carries one after #replay=, deflated raw and
// in base64url. A replay goes to the program as its bytes, in the program's heap, and is read
// there as the command line reads a file: one reading of its bytes everywhere.
import { fetchRunReplay } from './hall.js';

const kB = (bytes) => `${Math.round(bytes / 1024)} kB`;

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The part of a link after #replay= for a replay's bytes.
export async function packReplay(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return base64url(new Uint8Array(await new Response(stream).arrayBuffer()));
}

// A link's replay: its bytes, unpacked to at most limit of them.
async function unpackReplay(packed, limit) {
  if (!/^[A-Za-z0-9_-]+$/.test(packed)) {
    throw new Error('it is not base64url');
  }
  const binary = atob(packed.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  const reader = new Blob([bytes]).stream()
    .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    size += value.length;
    if (size > limit) {
      reader.cancel();
      throw new Error(`it unpacks to more than the ${kB(limit)} a replay may have on this page`);
    }
    parts.push(value);
  }
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

// Hands a replay's bytes to the program, which reads it and keeps it for its next watch or
// demo. Answers what is wrong with it, or '' when it plays.
export function giveReplay(bytes) {
  const limit = Module._zendrak_replay_limit();
  if (bytes.length > limit) {
    return `it is ${kB(bytes.length)}, more than the ${kB(limit)} a replay may have on this page`;
  }
  const at = Module._malloc(Math.max(bytes.length, 1));
  try {
    Module.HEAPU8.set(bytes, at);
    return Module.UTF8ToString(Module._zendrak_read_replay(at, bytes.length));
  } finally {
    Module._free(at);
  }
}

// The last run's recording, its bytes copied out of the program; and whether it stopped at the
// page's limit.
export function takeRecording() {
  const at = Module._zendrak_replay();
  return { replay: Module.HEAPU8.slice(at, at + Module._zendrak_replay_length()),
           cut: Module._zendrak_replay_cut() !== 0 };
}
export const replayLimit = () => kB(Module._zendrak_replay_limit());

let linkReplay = null; // the bytes of the page's link's replay, once read and found good

// Once the program is there: the link's replay unpacked (or fetched from the hall of fame, for
// #run=ID) and read. Answers what is wrong with
// it, or '' when it plays or there is none.
export async function checkLink() {
  const run = location.hash.startsWith('#run=');
  if (!location.hash.startsWith('#replay=') && !run) {
    return '';
  }
  try {
    const bytes = run ? await fetchRunReplay(decodeURIComponent(location.hash.slice(5)))
      : await unpackReplay(location.hash.slice('#replay='.length), Module._zendrak_replay_limit());
    const problem = giveReplay(bytes);
    if (problem === '') {
      linkReplay = bytes;
    }
    return problem;
  } catch (error) {
    return error.message || 'it could not be unpacked';
  }
}

export const hasLinkReplay = () => linkReplay !== null;

// The link's replay to watch, once: null when there is none (any more).
export function takeLinkReplay() {
  const replay = linkReplay;
  linkReplay = null;
  return replay;
}
