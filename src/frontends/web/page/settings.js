// The page's settings panel: the settings of docs/settings.md that the page has, kept in the
// browser's storage as the settings file's own text, and read from and written to that file.
// The palette, the blink and the flashes take effect at the next game; the sound, the volume
// and the pause on focus loss at once. The file's native-only settings (colour, frame-rate)
// and its [keys] table are checked and then ignored: the page does not remap keys.
import { isMuted, onMute, setSound } from './sound.js';
import { setPauseOnBlur } from './time.js';

const palettes = ['vga', 'deuteranopia', 'protanopia', 'tritanopia', 'high-contrast',
  'monochrome'];
const defaults = { palette: 'vga', blink: true, 'reduce-flashing': false, sound: true,
  volume: 100, 'pause-on-focus-loss': false };
// What each top-level key may be: its type, and its values or its range.
const rules = {
  palette: { type: 'string', values: palettes },
  blink: { type: 'boolean' },
  'reduce-flashing': { type: 'boolean' },
  sound: { type: 'boolean' },
  volume: { type: 'integer', low: 0, high: 100 },
  'pause-on-focus-loss': { type: 'boolean' },
  colour: { type: 'string', values: ['auto', '16', '256', '24bit'] },
  'frame-rate': { type: 'integer', low: 1, high: 240 },
};
const actions = ['left', 'right', 'stop', 'fire', 'shield', 'bomb', 'continue', 'scores', 'help',
  'end'];
const presets = ['arrows', 'wasd', 'vi', 'numpad'];
const wants = { boolean: 'wants a boolean', integer: 'wants an integer', string: 'wants a string',
  array: 'wants an array of key names' };

// One value of the file's subset: a string, a boolean, an integer or an array of strings.
function value(text) {
  if (text === 'true' || text === 'false') {
    return { type: 'boolean', value: text === 'true' };
  }
  if (/^[+-]?(0|[1-9](_?[0-9])*)$/.test(text)) {
    return { type: 'integer', value: Number(text.replaceAll('_', '')) };
  }
  const string = /^"((?:[^"\\\x00-\x1f]|\\["\\])*)"$/.exec(text);
  if (string) {
    return { type: 'string', value: string[1].replace(/\\(["\\])/g, '$1') };
  }
  const array = /^\[(.*)\]$/.exec(text);
  if (array) {
    const items = array[1].trim() === '' ? [] : array[1].split(',').map((item) => item.trim());
    if (items.length > 0 && items.at(-1) === '') {
      items.pop(); // a trailing comma
    }
    const values = items.map(value);
    if (values.every((item) => item && item.type === 'string')) {
      return { type: 'array', value: values.map((item) => item.value) };
    }
  }
  return null;
}

// Drops a comment: a # outside a string.
function uncommented(line) {
  let inString = false;
  for (let i = 0; i < line.length; ++i) {
    if (line[i] === '"' && (i === 0 || line[i - 1] !== '\\')) {
      inString = !inString;
    } else if (line[i] === '#' && !inString) {
      return line.slice(0, i);
    }
  }
  return line;
}

// Reads a settings file's text: answers { settings } or { error }, the one line the native
// game gives (FILE:LINE: SETTING: WHAT).
export function readSettings(text, file = 'settings.toml') {
  const settings = { ...defaults };
  const seen = new Set();
  let table = '';
  const lines = text.split(/\r?\n/);
  for (let n = 0; n < lines.length; ++n) {
    const at = `${file}:${n + 1}`;
    const raw = lines[n];
    const line = uncommented(raw).trim();
    if (/[^\x00-\x7f]/.test(line)) {
      return { error: `${at}: not TOML: a character outside ASCII (only a comment may hold one)` };
    }
    if (line === '') {
      continue;
    }
    if (/^\[\s*keys\s*\]$/.test(line)) {
      if (seen.has('[keys]')) {
        return { error: `${at}: not TOML: the table keys is defined twice` };
      }
      seen.add('[keys]');
      table = 'keys.';
      continue;
    }
    const pair = /^([A-Za-z0-9_-]+)\s*=\s*(.*)$/.exec(line);
    if (!pair) {
      return { error: `${at}: not TOML: expected a key = value line` };
    }
    const name = table + pair[1];
    const read = value(pair[2].trim());
    if (read === null) {
      return { error: `${at}: not TOML: a value this file cannot hold` };
    }
    if (seen.has(name)) {
      return { error: `${at}: not TOML: the key ${name} is defined twice` };
    }
    seen.add(name);
    const problem = table === '' ? checkTop(pair[1], read) : checkKeys(pair[1], read);
    if (problem !== '') {
      return { error: `${at}: ${name}: ${problem}` };
    }
    if (table === '' && pair[1] in defaults) {
      settings[pair[1]] = read.value;
    }
  }
  return { settings };
}

const choices = (values) => `${values.slice(0, -1).join(', ')} or ${values.at(-1)}`;

function checkTop(name, read) {
  const rule = rules[name];
  if (!rule) {
    return 'unknown setting';
  }
  if (read.type !== rule.type) {
    return wants[rule.type];
  }
  if (rule.values && !rule.values.includes(read.value)) {
    return `unknown value "${read.value}" (use ${choices(rule.values)})`;
  }
  if (rule.type === 'integer' && (read.value < rule.low || read.value > rule.high)) {
    return `${read.value} is out of range (${rule.low} to ${rule.high})`;
  }
  return '';
}

// The [keys] table: its types and values are checked; the page takes none of them.
function checkKeys(name, read) {
  if (name === 'preset') {
    if (read.type !== 'string') {
      return wants.string;
    }
    return presets.includes(read.value) ? ''
      : `unknown value "${read.value}" (use ${choices(presets)})`;
  }
  if (!actions.includes(name)) {
    return 'unknown setting';
  }
  if (read.type !== 'array') {
    return wants.array;
  }
  const named = /^([a-z0-9]|[!-/:-@[-`{-~]|space|enter|tab|backspace|up|down|left|right|home|end|pageup|pagedown|insert|delete|f([1-9]|1[0-2]))$/i;
  for (const key of read.value) {
    if (/^esc$/i.test(key)) {
      return 'Esc cannot be given: it always ends the game';
    }
    if (!named.test(key)) {
      return `unknown key name "${key}"`;
    }
  }
  return '';
}

// The settings as a settings file: every key the page has.
export function writeSettings(settings) {
  const shown = (v) => (typeof v === 'string' ? `"${v}"` : String(v));
  return `# The settings of zendrak's page.\n${Object.keys(defaults)
    .map((name) => `${name} = ${shown(settings[name])}\n`).join('')}`;
}

const storageKey = 'zendrak.settings';
let current = { ...defaults, sound: !isMuted() }; // the Mute button's, before any settings
try {
  const kept = window.localStorage.getItem(storageKey);
  if (kept !== null) {
    current = readSettings(kept).settings || current;
  }
} catch {
  // storage refused: the defaults
}
export const settings = () => current;

function apply() {
  setSound(current.sound, current.volume);
  setPauseOnBlur(current['pause-on-focus-loss']);
}
function keep(next) {
  current = next;
  try {
    window.localStorage.setItem(storageKey, writeSettings(current));
  } catch {
    // not kept: they last this visit
  }
  apply();
}
apply();
onMute((muted) => keep({ ...current, sound: !muted }));

// The panel.
const panel = document.getElementById('settings');
const form = document.getElementById('settings-form');
const note = document.getElementById('settings-note');
const fields = (name) => form.elements.namedItem(name);
function show() {
  for (const name of Object.keys(defaults)) {
    const field = fields(name);
    if (field.type === 'checkbox') {
      field.checked = current[name];
    } else {
      field.value = String(current[name]);
    }
  }
}
document.getElementById('settings-open').addEventListener('click', (event) => {
  event.currentTarget.blur();
  note.textContent = '';
  show();
  panel.showModal();
});
form.addEventListener('change', (event) => {
  if (event.target.name in defaults) {
    const field = event.target;
    const next = { ...current };
    next[field.name] = field.type === 'checkbox' ? field.checked
      : field.type === 'range' ? Number(field.value) : field.value;
    keep(next);
  }
});
document.getElementById('settings-export').addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([writeSettings(current)], { type: 'application/toml' }));
  link.download = 'settings.toml';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
});
document.getElementById('settings-import').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  if (!file) {
    return;
  }
  const read = readSettings(await file.text(), file.name);
  event.target.value = '';
  if (read.error) {
    note.textContent = read.error;
    return;
  }
  keep(read.settings);
  show();
  note.textContent = `Read ${file.name}.`;
});
document.getElementById('settings-close').addEventListener('click', () => panel.close());
