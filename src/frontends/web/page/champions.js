// The champions table: the bytes of the file CHAMPS as the characters of one stored text.
// Answers as StorageChampsFile.cpp counts them: 0 done, 1 the storage may not be used, 2 it is
// full, 3 the lock is held too long elsewhere, 4 anything else.
import { settle } from './waits.js';

const champsKey = 'zendrak.CHAMPS';
const lockPatience = 5000; // ms, as long as the game waits for the file's lock
let store = null;
let release = null;
function failure(error) {
  if (error && error.name === 'QuotaExceededError') {
    return 2;
  }
  return error && error.name === 'SecurityError' ? 1 : 4;
}
function storedText() {
  return store.getItem(champsKey) ?? '';
}

export const champs = {
  open() {
    try {
      store = window.localStorage;
      store.getItem(champsKey);
      return 0;
    } catch (error) {
      store = null;
      return error && error.name === 'SecurityError' ? 1 : failure(error);
    }
  },
  length() {
    try {
      return storedText().length;
    } catch (error) {
      return -failure(error);
    }
  },
  read(offset, out) {
    try {
      const text = storedText();
      for (let i = 0; i < out.length; ++i) {
        out[i] = offset + i < text.length ? text.charCodeAt(offset + i) & 255 : 0;
      }
      return 0;
    } catch (error) {
      return failure(error);
    }
  },
  write(offset, bytes) {
    try {
      let text = storedText();
      text = text.padEnd(offset, '\0');
      const record = String.fromCharCode(...bytes);
      store.setItem(champsKey,
                    text.slice(0, offset) + record + text.slice(offset + record.length));
      return 0;
    } catch (error) {
      return failure(error);
    }
  },
  async lock(exclusive) {
    settle(); // the game gives the browser its turn here too
    if (!navigator.locks) {
      return 0; // a browser without Web Locks: one tab goes on as a single game would
    }
    try {
      await new Promise((granted, refused) => {
        navigator.locks.request(champsKey, {
          mode: exclusive ? 'exclusive' : 'shared',
          signal: AbortSignal.timeout(lockPatience),
        }, () => new Promise((done) => {
          release = done;
          granted();
        })).catch(refused);
      });
      return 0;
    } catch (error) {
      return error && (error.name === 'TimeoutError' || error.name === 'AbortError') ? 3 : 4;
    }
  },
  unlock() {
    if (release !== null) {
      release();
      release = null;
    }
  },
};

// The table's bytes as they stand, for a replay of the game about to start: none where the
// storage may not be used.
export function storedTable() {
  try {
    return Uint8Array.from(window.localStorage.getItem(champsKey) ?? '', (c) => c.charCodeAt(0));
  } catch {
    return new Uint8Array(0);
  }
}
