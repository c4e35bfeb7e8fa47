// The page's side of the game's console: the canvas, the keyboard, the tones, the champions
// table in the browser's storage, and the start and closing screens around a run. The game
// itself is zendrak.js and zendrak.wasm; it calls the functions of ZendrakPage below.
'use strict';

const ZendrakPage = (() => {
  const canvas = document.getElementById('canvas');
  const screen = canvas.getContext('2d', { alpha: false });
  const startPanel = document.getElementById('start');
  const startText = document.getElementById('start-text');
  const closingPanel = document.getElementById('closing');
  const closingReason = document.getElementById('closing-reason');
  const againButton = document.getElementById('again');

  // loading, ready (the start screen), playing, ended (the closing screen)
  let state = 'loading';

  // --- The canvas at the largest whole scale that fits, in device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min((window.innerWidth - 20) * ratio / canvas.width,
                          (window.innerHeight - 90) * ratio / canvas.height);
    const scale = Math.max(1, Math.floor(room));
    canvas.style.width = `${canvas.width * scale / ratio}px`;
    canvas.style.height = `${canvas.height * scale / ratio}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // The game's picture: the whole image is kept here; only the rectangle that changed is put
  // into the canvas.
  const image = new ImageData(canvas.width, canvas.height);
  let frames = 0;
  function draw(memory, x, y, width, height) {
    const pitch = canvas.width * 4;
    image.data.set(memory.subarray(y * pitch, (y + height) * pitch), y * pitch);
    screen.putImageData(image, 0, 0, x, y, width, height);
    if (frames++ === 0) {
      performance.mark('zendrak-first-frame');
    }
  }

  // --- Time. A timer that is set from a timer's callback is held back to 4 ms by the browser
  // once such callbacks nest; waking through a message instead keeps short waits short.
  const channel = new MessageChannel();
  const woken = [];
  channel.port1.onmessage = () => woken.shift()();
  function soon(resolve) {
    woken.push(resolve);
    channel.port2.postMessage(0);
  }
  function sleep(ms) {
    return new Promise((resolve) => {
      // In a hidden tab even a game that never waits goes at the browser's timer pace.
      if (ms < 1 && !document.hidden) {
        soon(resolve);
      } else {
        setTimeout(() => soon(resolve), ms);
      }
    });
  }

  // The game waiting for a key: a key press ends the wait at once; ms < 0 waits for ever.
  let keyWaiter = null;
  function waitForKey(ms) {
    return new Promise((resolve) => {
      let timer = 0;
      keyWaiter = () => {
        keyWaiter = null;
        clearTimeout(timer);
        resolve();
      };
      if (ms >= 0) {
        timer = setTimeout(keyWaiter, ms);
      }
    });
  }

  // --- Keys. The game maps each key to its own code; what it claims the browser must not
  // act on (F1 opens no help, the arrows and space scroll nothing).
  let keyText = 0; // a buffer in the game's memory for the key's name
  const keyTextBytes = 64;
  function modifiers(event) {
    const altGr = event.getModifierState && event.getModifierState('AltGraph');
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGr ? 2 : 0) |
           (event.altKey && !altGr ? 4 : 0) | (event.metaKey ? 8 : 0);
  }
  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock',
                                'NumLock', 'ScrollLock', 'Fn', 'OS', 'Dead', 'Process',
                                'Unidentified']);
  window.addEventListener('keydown', (event) => {
    if (event.isComposing || modifierKeys.has(event.key)) {
      return;
    }
    if (state === 'ready') {
      // Any key starts, but the browser's own (reload, full screen, its tools) stay its own.
      if (!event.ctrlKey && !event.metaKey && !event.altKey && event.key !== 'Tab' &&
          !/^F\d+$/.test(event.key)) {
        event.preventDefault();
        play();
      }
      return;
    }
    if (state !== 'playing') {
      return;
    }
    Module.stringToUTF8(event.key, keyText, keyTextBytes);
    if (Module._zendrak_key(keyText, modifiers(event))) {
      event.preventDefault();
    }
    if (keyWaiter !== null) {
      keyWaiter();
    }
  });
  startPanel.addEventListener('click', () => {
    if (state === 'ready') {
      play();
    }
  });

  // --- Tones: one square oscillator whose gain opens and closes at the times the game's tone
  // queue gave. Page time maps to the audio clock with a little lead, so tones given just in
  // time still start on time; the mapping is taken afresh whenever the speaker falls silent.
  // After a while of silence the audio stops running, so a waiting game costs no sound work.
  const lead = 0.05; // seconds
  const volume = 0.12;
  const restAfter = 2000; // ms of silence
  let restTimer = 0;
  let audio = null;
  let oscillator = null;
  let gate = null;
  let offset = 0;    // audio time minus page time, in seconds
  let soundsTo = 0;  // audio time when the last tone given ends
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (audio !== null || !Context) {
      if (audio !== null) {
        audio.resume();
      }
      return;
    }
    audio = new Context();
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    gate = audio.createGain();
    gate.gain.value = 0;
    oscillator.connect(gate);
    gate.connect(audio.destination);
    oscillator.start();
    audio.resume();
  }
  function rest() {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      if (audio.currentTime >= soundsTo) {
        audio.suspend();
      } else {
        rest();
      }
    }, Math.max(0, soundsTo - audio.currentTime) * 1000 + restAfter);
  }
  function tone(frequency, startMs, endMs) {
    if (audio === null) {
      return;
    }
    if (audio.state === 'suspended') {
      audio.resume();
    }
    if (audio.currentTime >= soundsTo) {
      offset = audio.currentTime + lead - startMs / 1000;
    }
    const start = Math.max(startMs / 1000 + offset, audio.currentTime);
    const end = Math.max(endMs / 1000 + offset, start);
    oscillator.frequency.setValueAtTime(frequency, start);
    gate.gain.setValueAtTime(volume, start);
    gate.gain.setValueAtTime(0, end);
    soundsTo = end;
    rest();
  }
  function silence() {
    if (audio === null) {
      return;
    }
    const now = audio.currentTime;
    gate.gain.cancelScheduledValues(0);
    oscillator.frequency.cancelScheduledValues(0);
    gate.gain.setValueAtTime(0, now);
    soundsTo = now;
    rest();
  }

  // --- The champions table: the bytes of the file CHAMPS as the characters of one stored
  // text. Answers as StorageChampsFile.cpp counts them: 0 done, 1 the storage may not be used,
  // 2 it is full, 3 the lock is held too long elsewhere, 4 anything else.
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
  const champs = {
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

  // --- A run of the program, and the screens around it.
  async function play() {
    state = 'playing';
    startPanel.hidden = true;
    closingPanel.hidden = true;
    startAudio();
    let status = 1;
    let reason = '';
    try {
      status = await Module.ccall('zendrak_play', 'number', [], [], { async: true });
      reason = Module.UTF8ToString(Module._zendrak_end_message());
    } catch (error) {
      reason = String(error && error.message ? error.message : error);
    }
    end(status, reason);
  }
  function end(status, reason) {
    state = 'ended';
    silence();
    keyWaiter = null;
    closingReason.textContent = status === 0 ? '' : reason;
    closingReason.hidden = status === 0 || reason === '';
    closingPanel.hidden = false;
    againButton.focus();
  }
  againButton.addEventListener('click', () => {
    if (state === 'ended') {
      play();
    }
  });

  function ready() {
    keyText = Module._malloc(keyTextBytes);
    state = 'ready';
    startText.textContent = 'Press any key or click to start';
    performance.mark('zendrak-ready');
  }
  function stopped(what) {
    if (state === 'playing') {
      end(1, `The game stopped: ${what}`);
    } else {
      startText.textContent = `The game could not start: ${what}`;
    }
  }
  function failedToLoad() {
    startText.textContent = location.protocol === 'file:'
      ? 'The game loads only from a web server: run make serve and open the address it prints.'
      : 'The game could not be loaded.';
  }
  // Fetches and starts the program, saying so on the start screen when it cannot.
  function instantiate(imports, receive) {
    const file = 'zendrak.wasm';
    WebAssembly.instantiateStreaming(fetch(file), imports)
      .catch(() => fetch(file) // a server that does not call it application/wasm
        .then((response) => response.arrayBuffer())
        .then((bytes) => WebAssembly.instantiate(bytes, imports)))
      .then((result) => receive(result.instance, result.module), failedToLoad);
    return {};
  }

  return { draw, sleep, waitForKey, tone, silence, champs, ready, stopped, failedToLoad,
           instantiate };
})();

var Module = {
  instantiateWasm: (imports, receive) => ZendrakPage.instantiate(imports, receive),
  onRuntimeInitialized: () => ZendrakPage.ready(),
  onAbort: (what) => ZendrakPage.stopped(what),
};
