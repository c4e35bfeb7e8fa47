// Replays: every run is recorded in memory; a link carries one after #replay=, deflated raw and
// in base64url.
const replayLimit = 16 << 20; // bytes a link's replay may unpack to

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The part of a link after #replay= for a replay's text.
export async function packReplay(text) {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return base64url(new Uint8Array(await new Response(stream).arrayBuffer()));
}

async function unpackReplay(packed) {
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
    if (size > replayLimit) {
      reader.cancel();
      throw new Error('it unpacks to more than a replay holds');
    }
    parts.push(value);
  }
  return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
}

let linkReplay = null; // the replay of the page's link, once read and found good
let linkProblem = '';  // what was wrong with the link's replay
const linkRead = location.hash.startsWith('#replay=')
  ? unpackReplay(location.hash.slice('#replay='.length)).then(
    (text) => { linkReplay = text; },
    (error) => { linkProblem = error.message || 'it could not be unpacked'; })
  : Promise.resolve();

// Once the program is there: the link's replay read and checked. Answers what is wrong with
// it, or '' when it plays or there is none.
export async function checkLink() {
  await linkRead;
  if (linkReplay !== null) {
    const problem = Module.UTF8ToString(
      Module.ccall('zendrak_replay_error', 'number', ['string'], [linkReplay]));
    if (problem !== '') {
      linkReplay = null;
      linkProblem = problem;
    }
  }
  return linkProblem;
}

export const hasLinkReplay = () => linkReplay !== null;

// The link's replay to watch, once: null when there is none (any more).
export function takeLinkReplay() {
  const replay = linkReplay;
  linkReplay = null;
  return replay;
}
