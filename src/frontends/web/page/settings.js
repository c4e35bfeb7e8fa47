// The page's settings panel: the settings of docs/settings.md that the page has, kept in the
// browser's storage as the settings file's own text, and read from and written to that file.
// The palette, the blink and the flashes take effect at the next game; the sound, the volume,
// the pause on focus loss and the [keys] table at once. The file's native-only settings
// (colour, frame-rate) are checked and then ignored. The [keys] table's names, presets and
// checks are the game's own (console/KeyBindings.h, through zendrak_keys): this reader checks
// its types, the module the rest, once it has loaded.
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
const noKeys = { preset: 'arrows', actions: {} }; // the preset and the actions a file gives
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
    // Strings apart by commas, a trailing comma allowed.
    const item = /\s*("(?:[^"\\\x00-\x1f]|\\["\\])*")\s*(,|$)/y;
    const values = [];
    let rest = array[1];
    while (rest.trim() !== '') {
      item.lastIndex = 0;
      const found = item.exec(rest);
      if (!found || (found[2] === '' && item.lastIndex < rest.length)) {
        return null;
      }
      values.push(value(found[1]).value);
      rest = rest.slice(item.lastIndex);
    }
    return { type: 'array', value: values };
  }
  return null;
}

// Drops a comment: a # outside a string.
function uncommented(line) {
  let inString = false;
  for (let i = 0; i < line.length; ++i) {
    if (inString && line[i] === '\\') {
      ++i; // an escape: the next character is the string's
    } else if (line[i] === '"') {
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
  const settings = { ...defaults, keys: { preset: noKeys.preset, actions: {} } };
  const lines = {}; // the line of each [keys] setting given
  const seen = new Set();
  let table = '';
  const rows = text.split(/\r?\n/);
  for (let n = 0; n < rows.length; ++n) {
    const at = `${file}:${n + 1}`;
    const raw = rows[n];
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
    } else if (table !== '') {
      lines[pair[1]] = n + 1;
      if (pair[1] === 'preset') {
        settings.keys.preset = read.value;
      } else {
        settings.keys.actions[pair[1]] = read.value;
      }
    }
  }
  const problem = keysProblem(settings.keys, lines, false);
  return problem === '' ? { settings } : { error: `${file}:${problem}` };
}

// A [keys] table as zendrak_keys takes it: a line a setting given, with its line in the file.
function keysText(keys, lines) {
  const row = (name, values) => [name, lines[name] ?? 0, ...values].join('\t');
  return [row('preset', [keys.preset]),
    ...Object.entries(keys.actions).map(([action, names]) => row(action, names))].join('\n');
}
let moduleKeys = false; // the module has loaded: it checks and takes the keys
// What the module finds wrong in the keys ("LINE: SETTING: WHAT"), or ''; use: take them too.
// Before the module has loaded, nothing: the keys are checked when it has.
function keysProblem(keys, lines, use) {
  if (!moduleKeys) {
    return '';
  }
  const text = keysText(keys, lines);
  const bytes = 4 * text.length + 1;
  const at = Module._malloc(bytes);
  try {
    Module.stringToUTF8(text, at, bytes);
    return Module.UTF8ToString(Module._zendrak_keys(at, use ? 1 : 0));
  } finally {
    Module._free(at);
  }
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

// The [keys] table's types; its names and its bindings are the module's to check.
function checkKeys(name, read) {
  if (name === 'preset') {
    return read.type === 'string' ? '' : wants.string;
  }
  if (!actions.includes(name)) {
    return 'unknown setting';
  }
  return read.type === 'array' ? '' : wants.array;
}

// The settings as a settings file: every key the page has, and the [keys] the player gave.
export function writeSettings(settings) {
  const quoted = (v) => `"${v.replace(/["\\]/g, '\\$&')}"`;
  const shown = (v) => (typeof v === 'string' ? quoted(v)
    : Array.isArray(v) ? `[${v.map(quoted).join(', ')}]` : String(v));
  const keys = settings.keys ?? noKeys;
  return `# The settings of zendrak's page.\n${Object.keys(defaults)
    .map((name) => `${name} = ${shown(settings[name])}\n`).join('')}\n[keys]\n` +
    `preset = ${shown(keys.preset)}\n${actions.filter((action) => action in keys.actions)
      .map((action) => `${action} = ${shown(keys.actions[action])}\n`).join('')}`;
}

const storageKey = 'zendrak.settings';
let current = { ...defaults, sound: !isMuted(), keys: noKeys }; // the Mute button's sound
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
  keysProblem(current.keys, {}, true);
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
// The module has loaded: the keys kept go to the game, or, should it refuse them (kept by
// another version of the page), the defaults'.
export function keysReady() {
  moduleKeys = true;
  if (keysProblem(current.keys, {}, false) !== '') {
    current = { ...current, keys: noKeys };
  }
  keep(current);
}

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
  fields('keys.preset').value = current.keys.preset;
  for (const action of actions) {
    fields(`keys.${action}`).value = (current.keys.actions[action] ?? []).join(' ');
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
  } else if (event.target.name.startsWith('keys.')) {
    // The preset, or an action's own keys (none: the preset's), checked as the file they make.
    const keys = { preset: current.keys.preset, actions: { ...current.keys.actions } };
    const name = event.target.name.slice('keys.'.length);
    const names = event.target.value.split(/\s+/).filter(Boolean);
    if (name === 'preset') {
      keys.preset = event.target.value;
    } else if (names.length > 0) {
      keys.actions[name] = names;
    } else {
      delete keys.actions[name];
    }
    const read = readSettings(writeSettings({ ...current, keys }));
    note.textContent = read.error ?? '';
    if (read.error) {
      show();
    } else {
      keep(read.settings);
    }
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
