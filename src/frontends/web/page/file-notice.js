// Opened as a file, the page cannot play: a browser loads its modules (app.js and the rest) only
// from a web server. This one plain script says so on the start screen.
'use strict';

if (location.protocol === 'file:') {
  document.getElementById('start-text').textContent =
    'The game loads only from a web server: run make serve and open the address it prints.';
}
