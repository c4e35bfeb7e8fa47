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
  const watchButton = document.getElementById('watch');
  const copyLinkButton = document.getElementById('copy-link');
  const linkField = document.getElementById('link');

  const stage = document.getElementById('stage');
  const screenBox = document.getElementById('screen');
  const confirmPanel = document.getElementById('confirm');
  const nameInput = document.getElementById('name');
  const muteButton = document.getElementById('mute');
  const fullButton = document.getElementById('fullscreen');

  // loading, ready (the start screen), playing, ended (the closing screen)
  let state = 'loading';

  // --- The picture: the largest whole scale that fits, in device pixels, kept sharp; where
  // not even 1 fits (a phone), the largest that fits, smoothed. Never cut off.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height);
    let scale = room;
    if (room >= 1) {
      const device = Math.floor(room * ratio) / ratio; // whole device pixels a pixel
      scale = device >= 1 ? device : Math.floor(room);
    }
    canvas.classList.toggle('smooth', room < 1);
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  fit();

  // The game's picture: the whole image is kept here, and the game's changes are copied into
  // it as they come; the canvas takes the rectangle they cover at the next animation frame, so
  // it is written at most once a frame, and only when something changed.
  const image = new ImageData(canvas.width, canvas.height);
  const picture = { context: screen, image, changed: null };
  // The demo behind the start screen draws into a canvas of its own there, and is silent.
  const demoCanvas = document.getElementById('demo');
  const demoPicture = { context: demoCanvas.getContext('2d', { alpha: false }),
                        image: new ImageData(canvas.width, canvas.height), changed: null };
  let drawing = picture;
  let frames = 0;
  function draw(memory, x, y, width, height) {
    const pitch = canvas.width * 4;
    drawing.image.data.set(memory.subarray(y * pitch, (y + height) * pitch), y * pitch);
    const was = drawing.changed;
    drawing.changed = was === null ? { left: x, top: y, right: x + width, bottom: y + height }
      : { left: Math.min(was.left, x), top: Math.min(was.top, y),
          right: Math.max(was.right, x + width), bottom: Math.max(was.bottom, y + height) };
    if (document.hidden) {
      putPictures(); // no frames come while the page is hidden: what it shows when it comes back
    } else if (!inFrame) {
      askFrame();
    }
  }
  function putPictures() {
    for (const each of [picture, demoPicture]) {
      const area = each.changed;
      if (area !== null) {
        each.changed = null;
        each.context.putImageData(each.image, 0, 0, area.left, area.top, area.right - area.left,
                                  area.bottom - area.top);
        if (each === picture && frames++ === 0) {
          performance.mark('zendrak-first-frame');
        }
      }
    }
  }

  // --- Time. The game's time is the page's less the time it was hidden: a hidden page (another
  // tab, the phone locked) stops the game as Ctrl+Z does in the terminal, and when it is shown
  // again the game goes on from where it was, with no burst of ticks to catch up.
  let hiddenSince = document.hidden ? performance.now() : -1; // ms, -1: shown
  let hiddenFor = 0; // ms the page was hidden before hiddenSince
  function now() {
    const t = performance.now();
    return t - hiddenFor - (hiddenSince >= 0 ? t - hiddenSince : 0);
  }
  const heldTillShown = []; // what the game waits for, ended while the page was hidden
  function whenShown(resolve) {
    if (hiddenSince >= 0) {
      heldTillShown.push(resolve);
    } else {
      resolve();
    }
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && hiddenSince < 0) {
      hiddenSince = performance.now();
      silence(); // the tones of the time away are dropped
      if (audio !== null && audio.state === 'running') {
        audio.suspend();
      }
    } else if (!document.hidden && hiddenSince >= 0) {
      hiddenFor += performance.now() - hiddenSince;
      hiddenSince = -1;
      heldTillShown.splice(0).forEach((resolve) => resolve());
    }
  });

  // --- The game's waits, one at a time: until a moment of the page's time (ms), or for a key.
  // A moment within the next frame is met at the first animation frame at or after it: the game
  // then does at once everything its time line holds up to that frame (it stamps its keys with
  // their times, so each key read still reads the keys pressed by its own moment) and its
  // picture goes into the canvas in that same frame, when it next waits. A later moment is met
  // by a timer. Giving the browser its turn and no more goes through a message: a timer set
  // from a timer's callback is held back to 4 ms once such callbacks nest.
  const frameMs = 1000 / 60; // at the most a frame lasts on the displays of today
  let waiter = null;   // { until, by: 'frame', 'timer' or 'key', timer, resolve }
  let inFrame = false; // the game was woken by an animation frame and has not waited since
  let frameAsked = false;
  function askFrame() {
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(onFrame);
    }
  }
  function onFrame() {
    frameAsked = false;
    if (waiter !== null && waiter.by === 'frame' && now() >= waiter.until) {
      inFrame = true;
      endWait();
      return;
    }
    putPictures();
    if (waiter !== null && waiter.by === 'frame') {
      askFrame();
    }
  }
  // The game gives the browser its turn: what it drew in an animation frame goes in now.
  function settle() {
    if (inFrame) {
      inFrame = false;
      putPictures();
    }
  }
  function endWait() {
    const ended = waiter;
    if (ended !== null) {
      waiter = null;
      clearTimeout(ended.timer);
      ended.resolve();
    }
  }
  function waitFor(until, by) {
    settle();
    return new Promise((resolve) => {
      waiter = { until, by, timer: 0, resolve };
      if (by === 'frame') {
        askFrame();
      } else if (until >= 0) {
        waiter.timer = setTimeout(() => whenShown(endWait), Math.max(0, until - now()));
      }
    });
  }
  const channel = new MessageChannel();
  const woken = [];
  channel.port1.onmessage = () => whenShown(woken.shift());
  function sleep(until) {
    const wait = until - now();
    if (wait > 0) {
      return waitFor(until, wait <= frameMs ? 'frame' : 'timer');
    }
    settle();
    return new Promise((resolve) => {
      woken.push(resolve);
      channel.port2.postMessage(0);
    });
  }
  // The moment of the keys pressed in this turn of the browser: all of them come at once, as
  // far as the game can tell.
  let pressedAt = -1;
  function keyTime() {
    if (pressedAt < 0) {
      pressedAt = now();
      queueMicrotask(() => { pressedAt = -1; });
    }
    return pressedAt;
  }
  // The game waiting for a key: a key press ends the wait at once; until < 0 waits for ever.
  function waitForKey(until) {
    return waitFor(until, 'key');
  }

  // --- Keys. Every key, from the keyboard, a button on the screen, the name's text input or
  // a gamepad, is a keyboard event or an object like one ({code, key, ctrlKey, altKey,
  // shiftKey}) handed to pressKey. The game maps each key to its own code; what it claims the
  // browser must not act on (F1 opens no help, the arrows and space scroll nothing).
  let keyText = 0; // a buffer in the game's memory for the key's name
  const keyTextBytes = 64;
  function modifiers(event) {
    const altGr = event.getModifierState ? event.getModifierState('AltGraph') : false;
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGr ? 2 : 0) |
           (event.altKey && !altGr ? 4 : 0) | (event.metaKey ? 8 : 0);
  }
  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock',
                                'NumLock', 'ScrollLock', 'Fn', 'OS', 'Dead', 'Process',
                                'Unidentified']);
  // Answers whether the game took the key.
  function pressKey(event) {
    if (state === 'ready') {
      // Any key starts, but the browser's own (reload, full screen, its tools) stay its own.
      if (!event.ctrlKey && !event.metaKey && !event.altKey && event.key !== 'Tab' &&
          !/^F\d+$/.test(event.key)) {
        play();
        return true;
      }
      return false;
    }
    if (state !== 'playing') {
      return false;
    }
    startAudio();
    Module.stringToUTF8(event.key, keyText, keyTextBytes);
    const claimed = Module._zendrak_key(keyText, modifiers(event)) !== 0;
    if (waiter !== null && waiter.by === 'key') {
      endWait();
    }
    return claimed;
  }
  const keyLike = (code, key) => ({ code, key, ctrlKey: false, altKey: false, shiftKey: false,
                                    metaKey: false });
  window.addEventListener('keydown', (event) => {
    if (event.target === nameInput || event.isComposing || modifierKeys.has(event.key)) {
      return;
    }
    if (event.isTrusted) {
      touching(false);
    }
    if (pressKey(event)) {
      event.preventDefault();
    }
  });
  startPanel.addEventListener('click', () => {
    if (state === 'ready') {
      play();
    }
  });

  // --- On a touch screen, the keys as buttons. They show at the first touch (or at once on a
  // screen that has no other pointer) and hide while a keyboard or a gamepad is in use. Which
  // buttons show follows what the game waits for (PagePorts.h's Prompt).
  const lineSentinel = ' '; // what the name's input holds between keys
  const prompts = { none: -1, play: 0, anyKey: 1, speed: 2, line: 3, continue: 4, pause: 5 };
  let currentPrompt = prompts.none; // until the game first reads a key
  let touchingNow = false;
  const touchOnly = [...document.querySelectorAll('.touch')];
  function showControls() {
    const shown = touchingNow && state === 'playing';
    touchOnly.forEach((element) => { element.hidden = !shown; });
    document.getElementById('moves').hidden = !shown || currentPrompt !== prompts.play;
    for (const set of document.querySelectorAll('.keyset')) {
      set.hidden = Number(set.dataset.prompt) !== currentPrompt;
    }
    const typing = shown && currentPrompt === prompts.line;
    if (typing && document.activeElement !== nameInput) {
      nameInput.value = lineSentinel;
      nameInput.focus({ preventScroll: true });
    } else if (!typing && document.activeElement === nameInput) {
      nameInput.blur();
    }
  }
  function touching(on) {
    if (on !== touchingNow) {
      touchingNow = on;
      document.body.classList.toggle('touching', on);
      showControls();
    }
  }
  function prompt(which) {
    currentPrompt = which;
    showControls();
  }
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') {
      touching(true);
    }
    startAudio();
  }, { capture: true });
  touching(window.matchMedia('(pointer: coarse)').matches &&
            !window.matchMedia('(any-pointer: fine)').matches);

  // A button sends its key at the press, not at the release; a click from anything but a
  // pointer (the keyboard, a screen reader) sends it too.
  for (const button of document.querySelectorAll('button[data-key]')) {
    const key = keyLike(button.dataset.code, button.dataset.key);
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // the name's input keeps the focus, and the phone its keyboard
      pressKey(key);
    });
    button.addEventListener('click', (event) => {
      if (event.detail === 0) {
        pressKey(key);
      }
    });
  }
  // A tap on the picture is any key where the game waits for any key.
  screenBox.addEventListener('pointerdown', (event) => {
    if (state === 'playing' && event.target === canvas &&
        (currentPrompt === prompts.anyKey || currentPrompt === prompts.pause)) {
      pressKey(keyLike('Space', ' '));
    }
  });

  // The name through the phone's own keyboard: the input holds one space, so that even
  // Backspace on an empty name changes it; what was typed after it goes to the game's line
  // editor a character at a time (the game maps them to code page 437), and it is put back.
  nameInput.addEventListener('input', (event) => {
    if (event.isComposing) {
      return;
    }
    const text = nameInput.value;
    if (text.startsWith(lineSentinel)) {
      for (const character of text.slice(lineSentinel.length)) {
        pressKey(keyLike('', character));
      }
    } else {
      pressKey(keyLike('Backspace', 'Backspace'));
    }
    nameInput.value = lineSentinel;
  });
  nameInput.addEventListener('compositionend', () => nameInput.dispatchEvent(new Event('input')));
  nameInput.addEventListener('keydown', (event) => {
    // Characters and Backspace come as input; the rest (Esc, the arrows, Home, End) as keys.
    if (!event.isComposing && event.key.length > 1 && event.key !== 'Backspace' &&
        event.key !== 'Enter' && !modifierKeys.has(event.key) && pressKey(event)) {
      event.preventDefault();
    }
  });
  document.getElementById('line').addEventListener('submit', (event) => {
    event.preventDefault();
    pressKey(keyLike('Enter', 'Enter'));
  });

  // Esc ends the program, so a button or a gamepad asks first.
  function askToEnd() {
    if (state === 'playing') {
      confirmPanel.hidden = false;
    }
  }
  function answerEnd(end) {
    if (!confirmPanel.hidden) {
      confirmPanel.hidden = true;
      if (end) {
        pressKey(keyLike('Escape', 'Escape'));
      }
    }
  }
  document.getElementById('escape').addEventListener('click', askToEnd);
  document.getElementById('confirm-end').addEventListener('click', () => answerEnd(true));
  document.getElementById('confirm-back').addEventListener('click', () => answerEnd(false));

  // --- Gamepads (the standard mapping): the D-pad or the left stick left and right moves the
  // gun, down stops it; A fires, X shields, Y drops a stealth bomb; Start is any key, and C
  // after a lost gun; Back is Esc, asked first. Pads are read at each frame while one is
  // connected; one plugged in later is picked up, one pulled out is forgotten.
  const padsBefore = new Map(); // a pad's index: what it held at the last frame
  let padsRead = false;
  function held(pad) {
    const button = (i) => Boolean(pad.buttons[i] && (pad.buttons[i].pressed ||
                                                     pad.buttons[i].value > 0.5));
    const x = pad.axes[0] ?? 0;
    const y = pad.axes[1] ?? 0;
    return { left: button(14) || x < -0.5, right: button(15) || x > 0.5,
             down: button(13) || y > 0.5, a: button(0), b: button(1), x: button(2),
             y: button(3), back: button(8), start: button(9) };
  }
  const padKeys = { left: keyLike('ArrowLeft', 'ArrowLeft'),
                    right: keyLike('ArrowRight', 'ArrowRight'),
                    down: keyLike('ArrowDown', 'ArrowDown'), a: keyLike('Space', ' '),
                    x: keyLike('KeyS', 's'), y: keyLike('KeyB', 'b') };
  function startKey() {
    switch (currentPrompt) {
      case prompts.none:
      case prompts.play: return null;
      case prompts.speed: return keyLike('KeyI', 'i'); // the speed of a present-day machine
      case prompts.line: return keyLike('Enter', 'Enter');
      case prompts.continue: return keyLike('KeyC', 'c');
      default: return keyLike('Space', ' ');
    }
  }
  function padPressed(what) {
    touching(false);
    if (!confirmPanel.hidden) {
      if (what === 'a' || what === 'b' || what === 'back') {
        answerEnd(what === 'a');
      }
      return;
    }
    if (state !== 'playing') {
      if ((what === 'start' || what === 'a') && (state === 'ready' || state === 'ended')) {
        play();
      }
      return;
    }
    if (what === 'back') {
      askToEnd();
      return;
    }
    const key = what === 'start' ? startKey() : padKeys[what];
    if (key) {
      pressKey(key);
    }
  }
  function readPads() {
    const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter(Boolean) : [];
    for (const pad of pads) {
      const now = held(pad);
      const before = padsBefore.get(pad.index) ?? {}; // a new pad: the press that woke it counts
      padsBefore.set(pad.index, now);
      for (const what of Object.keys(now)) {
        if (now[what] && !before[what]) {
          padPressed(what);
        }
      }
    }
    padsRead = pads.length > 0;
    if (padsRead) {
      requestAnimationFrame(readPads);
    }
  }
  function readPadsFromNow() {
    if (!padsRead) {
      padsRead = true;
      requestAnimationFrame(readPads);
    }
  }
  window.addEventListener('gamepadconnected', readPadsFromNow);
  window.addEventListener('gamepaddisconnected', (event) => padsBefore.delete(event.gamepad.index));
  if (navigator.getGamepads && [...navigator.getGamepads()].some(Boolean)) {
    readPadsFromNow();
  }

  // --- Full screen, where the browser has it.
  if (document.fullscreenEnabled) {
    fullButton.hidden = false;
    fullButton.addEventListener('click', () => {
      fullButton.blur();
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        document.documentElement.requestFullscreen().catch(() => {});
      }
    });
    document.addEventListener('fullscreenchange', () => {
      fullButton.setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
    });
  }

  // --- Tones: one square oscillator whose gain opens and closes at the times the game's tone
  // queue gave. Page time maps to the audio clock with a little lead, so tones given just in
  // time still start on time; the mapping is taken afresh whenever the speaker falls silent.
  // After a while of silence the audio stops running, so a waiting game costs no sound work.
  // A context the browser closed or interrupted (a phone call, a lost device) is made afresh
  // at the next key or touch. The mute button closes the speaker's path but not the game's.
  const lead = 0.05; // seconds
  const volume = 0.12;
  const restAfter = 2000; // ms of silence
  let restTimer = 0;
  let audio = null;
  let oscillator = null;
  let gate = null;
  let offset = 0;    // audio time minus page time, in seconds
  let soundsTo = 0;  // audio time when the last tone given ends
  let muted = false;
  try {
    muted = window.localStorage.getItem('zendrak.muted') === '1';
  } catch {
    // storage refused: the sound starts on
  }
  const usable = () => audio !== null && audio.state !== 'closed' && audio.state !== 'interrupted';
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || state !== 'playing') {
      return;
    }
    if (audio !== null && !usable()) {
      clearTimeout(restTimer);
      if (audio.state !== 'closed') {
        audio.close().catch(() => {});
      }
      audio = null;
    }
    if (audio === null) {
      audio = new Context();
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      gate = audio.createGain();
      gate.gain.value = 0;
      oscillator.connect(gate);
      gate.connect(audio.destination);
      oscillator.start();
      soundsTo = 0;
    }
    if (audio.state === 'suspended' && !document.hidden) {
      audio.resume().catch(() => {});
    }
  }
  function showMuted() {
    muteButton.setAttribute('aria-pressed', String(muted));
    muteButton.textContent = muted ? 'Sound on' : 'Mute';
  }
  showMuted();
  muteButton.addEventListener('click', () => {
    muteButton.blur(); // the game's Space and Enter stay the game's
    muted = !muted;
    showMuted();
    if (muted) {
      silence();
    }
    try {
      window.localStorage.setItem('zendrak.muted', muted ? '1' : '0');
    } catch {
      // not kept: the choice lasts this visit
    }
  });
  function rest() {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      if (!usable()) {
        return;
      }
      if (audio.currentTime >= soundsTo) {
        audio.suspend();
      } else {
        rest();
      }
    }, Math.max(0, soundsTo - audio.currentTime) * 1000 + restAfter);
  }
  function tone(frequency, startMs, endMs) {
    if (!usable() || muted || hiddenSince >= 0 || drawing === demoPicture) {
      return;
    }
    if (audio.state === 'suspended') {
      audio.resume().catch(() => {});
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
    if (!usable()) {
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

  // --- Replays: every run is recorded in memory; a link carries one after #replay=, deflated
  // raw and in base64url.
  let lastReplay = '';  // the last run's recording
  let linkReplay = null; // the replay of the page's link, once read and found good
  let linkProblem = '';  // what was wrong with the link's replay
  const replayLimit = 16 << 20; // bytes a link's replay may unpack to
  function base64url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  async function packReplay(text) {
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
  const linkRead = location.hash.startsWith('#replay=')
    ? unpackReplay(location.hash.slice('#replay='.length)).then(
      (text) => { linkReplay = text; },
      (error) => { linkProblem = error.message || 'it could not be unpacked'; })
    : Promise.resolve();
  // Once the program is there: whether the link's replay is one, said on the start screen.
  async function checkLink() {
    await linkRead;
    if (linkReplay !== null) {
      const problem = Module.UTF8ToString(
        Module.ccall('zendrak_replay_error', 'number', ['string'], [linkReplay]));
      if (problem !== '') {
        linkReplay = null;
        linkProblem = problem;
      }
    }
    if (linkProblem !== '') {
      startText.textContent = `This link's game could not be played (${linkProblem}). ` +
        startText.textContent;
      startText.dataset.linkBroken = '';
    } else if (linkReplay !== null) {
      startText.textContent = touchingNow ? 'Tap to watch the game of this link'
        : "Press any key or click to watch this link's game";
    }
  }

  // The shipped demo, played behind the start screen until the first start key.
  let demoRun = null; // the demo's run while it plays
  function startDemo() {
    fetch('demo.zr')
      .then((response) => (response.ok ? response.text() : Promise.reject(new Error())))
      .then((text) => {
        if (state !== 'ready') {
          return;
        }
        drawing = demoPicture;
        demoRun = Module.ccall('zendrak_demo', 'number', ['string'], [text], { async: true })
          .catch(() => 1)
          .finally(() => {
            settle();
            drawing = picture;
          });
      })
      .catch(() => {
        // no demo: the start screen stands on its own
      });
  }
  async function stopDemo() {
    if (demoRun !== null) {
      const run = demoRun;
      demoRun = null;
      Module._zendrak_stop_demo();
      endWait(); // it ends at once, whatever it waits for
      await run;
    }
    demoCanvas.hidden = true;
  }

  // --- A run of the program, and the screens around it. replay: the text of a replay to
  // watch, where the player's keys take over once its keys run out.
  async function play(replay = null) {
    if (replay === null && state === 'ready' && linkReplay !== null) {
      replay = linkReplay;
      linkReplay = null;
    }
    state = 'playing';
    startPanel.hidden = true;
    closingPanel.hidden = true;
    linkField.hidden = true;
    currentPrompt = prompts.none;
    showControls();
    startAudio();
    let status = 1;
    let reason = '';
    await stopDemo(); // the sound has started within the player's key or click, before this
    try {
      status = replay === null
        ? await Module.ccall('zendrak_play', 'number', [], [], { async: true })
        : await Module.ccall('zendrak_watch', 'number', ['string'], [replay], { async: true });
      reason = Module.UTF8ToString(Module._zendrak_end_message());
      lastReplay = Module.UTF8ToString(Module._zendrak_replay());
    } catch (error) {
      reason = String(error && error.message ? error.message : error);
    }
    end(status, reason);
  }
  function end(status, reason) {
    state = 'ended';
    settle();
    silence();
    waiter = null;
    confirmPanel.hidden = true;
    showControls();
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
  watchButton.addEventListener('click', () => {
    if (state === 'ended' && lastReplay !== '') {
      play(lastReplay);
    }
  });
  copyLinkButton.addEventListener('click', async () => {
    if (state !== 'ended' || lastReplay === '') {
      return;
    }
    const link = `${location.href.split('#')[0]}#replay=${await packReplay(lastReplay)}`;
    linkField.value = link;
    linkField.hidden = false;
    linkField.select();
    try {
      await navigator.clipboard.writeText(link);
      copyLinkButton.textContent = 'Link copied';
    } catch {
      copyLinkButton.textContent = 'Copy the link below';
    }
  });

  function ready() {
    keyText = Module._malloc(keyTextBytes);
    state = 'ready';
    startText.textContent = touchingNow ? 'Tap to start' : 'Press any key or click to start';
    checkLink().then(() => {
      startText.dataset.ready = '';
      performance.mark('zendrak-ready');
      if (linkReplay === null && state === 'ready') {
        startDemo();
      }
    });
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

  // The game itself, and the service worker that keeps the page's files for playing offline.
  const program = document.createElement('script');
  program.src = 'zendrak.js';
  program.async = true;
  program.addEventListener('error', failedToLoad);
  document.body.append(program);
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(() => {
      // no offline copy: the page plays online as before
    });
  }

  return { now, keyTime, draw, sleep, waitForKey, tone, silence, champs, ready, stopped, failedToLoad,
           instantiate, prompt };
})();

var Module = {
  instantiateWasm: (imports, receive) => ZendrakPage.instantiate(imports, receive),
  onRuntimeInitialized: () => ZendrakPage.ready(),
  onAbort: (what) => ZendrakPage.stopped(what),
};
