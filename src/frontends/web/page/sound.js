// Tones: one square oscillator whose gain opens and closes at the times the game's tone queue
// gave. Page time maps to the audio clock with a little lead, so tones given just in time
// still start on time; the mapping is taken afresh whenever the speaker falls silent. After a
// while of silence the audio stops running, so a waiting game costs no sound work. A context
// the browser closed or interrupted (a phone call, a lost device) is made afresh at the next
// key or touch. The mute button closes the speaker's path but not the game's. The demo and a
// hidden page are silent.
import { drawingDemo } from './picture.js';
import { page } from './state.js';
import { isHidden } from './time.js';

const muteButton = document.getElementById('mute');
const lead = 0.05; // seconds
const fullVolume = 0.12;
let volume = fullVolume;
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

// Called within a key press or a touch, where the browser lets sound start.
export function startAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context || page.state !== 'playing') {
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

// The mute button's choice, and who hears it (the settings).
export const isMuted = () => muted;
let heard = () => {};
export function onMute(hear) {
  heard = hear;
}

// The settings' sound and volume (0 to 100), at once.
export function setSound(on, percent) {
  muted = !on;
  volume = (fullVolume * percent) / 100;
  showMuted();
  if (muted) {
    silence();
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
  heard(muted);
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

// A tone of frequency Hz from startMs to endMs of the game's time.
export function tone(frequency, startMs, endMs) {
  if (!usable() || muted || isHidden() || drawingDemo()) {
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

// Every tone given is dropped.
export function silence() {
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

// The tones of the time a page is hidden are dropped, and the audio stops running.
document.addEventListener('visibilitychange', () => {
  if (document.hidden) {
    silence();
    if (audio !== null && audio.state === 'running') {
      audio.suspend();
    }
  }
});
