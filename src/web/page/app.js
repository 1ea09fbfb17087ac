// The station's status page: messages from /api/messages and the event
// stream, positions on a map, the waterfall picture and the status strip.
'use strict';

const HOUR_MS = 3600 * 1000;
// Signs that common fonts have (no colour emoji on a bare server's browser).
const KIND_ICONS = { text: '\u2709', gps: '\u2295', beacon: '\u2691', headless: '?' };
const errorsBox = document.getElementById('errors');

// Errors are kept in the page too, where a test (or a curious user) finds them.
function noteError(text) {
  errorsBox.hidden = false;
  const line = document.createElement('div');
  line.textContent = text;
  errorsBox.appendChild(line);
}
window.addEventListener('error', (e) => noteError('error: ' + e.message));
window.addEventListener('unhandledrejection', (e) => noteError('rejection: ' + e.reason));
const consoleError = console.error.bind(console);
console.error = (...args) => { noteError('console: ' + args.join(' ')); consoleError(...args); };

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function hex(n) { return typeof n === 'number' ? n.toString(16).toUpperCase().padStart(4, '0') : '?'; }

function localTime(iso) {
  if (!iso) return '';
  const d = new Date(iso);
  return isNaN(d) ? iso : d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

async function getJson(path) {
  const answer = await fetch(path, { cache: 'no-store' });
  if (!answer.ok) throw new Error(path + ': HTTP ' + answer.status);
  return answer.json();
}

// ---- messages ----
const list = document.getElementById('messages');
let lastId = 0;

function messageItem(m) {
  const li = el('li', m.crcOk ? 'ok' : 'error');
  li.dataset.id = m.id;
  const head = el('div', 'head');
  head.append(el('span', 'kind', KIND_ICONS[m.kind] || '\u2022'),
              el('span', 'verdict ' + (m.crcOk ? 'ok' : 'error'), m.crcOk ? 'OK' : 'errors'),
              el('span', 'speed', m.speed ? 'speed ' + m.speed : 'stored'),
              el('span', 'who', hex(m.sender) + ' > ' + hex(m.recipient)),
              el('time', 'time', localTime(m.time)));
  li.append(head);
  let text = m.text || '';
  if (m.position && m.position.latitude !== undefined)
    text = (text ? text + '\n' : '') + m.position.latitude.toFixed(5) + ', ' + m.position.longitude.toFixed(5);
  if (text) li.append(el('div', 'text', text));
  return li;
}

function addMessages(messages) {
  if (!messages.length) return;
  const empty = list.querySelector('.empty');
  if (empty) empty.remove();
  for (const m of messages) {
    if (m.id <= lastId) continue;
    lastId = m.id;
    list.prepend(messageItem(m));
  }
  while (list.children.length > 1000) list.lastChild.remove();
  showCounts();
}

let fetching = null;
function fetchNewMessages() {
  // One request at a time; a burst of events needs only one more.
  if (fetching) { fetching.again = true; return; }
  fetching = { again: false };
  getJson('/api/messages?since=' + lastId + '&limit=1000')
    .then((r) => { addMessages(r.messages); if (r.messages.some((m) => m.position)) refreshPositions(); })
    .catch((e) => console.warn(e))
    .finally(() => { const again = fetching.again; fetching = null; if (again) fetchNewMessages(); });
}

// ---- map ----
const mapBox = document.getElementById('map');
let map = null;
const markers = new Map();
let graticule = null;
let fitted = false;

function gridStep(zoom) { return zoom < 3 ? 30 : zoom < 5 ? 10 : zoom < 7 ? 2 : zoom < 9 ? 0.5 : zoom < 11 ? 0.1 : 0.02; }

// Without tiles: lines of latitude and longitude, so the markers still sit
// somewhere one can read.
function drawGraticule() {
  if (!graticule) graticule = L.layerGroup().addTo(map);
  graticule.clearLayers();
  const b = map.getBounds();
  const step = gridStep(map.getZoom());
  const south = Math.max(-85, Math.floor(b.getSouth() / step) * step), north = Math.min(85, b.getNorth());
  const west = Math.floor(b.getWest() / step) * step, east = b.getEast();
  const style = { color: '#9aa7b4', weight: 1, interactive: false };
  const decimals = step < 0.1 ? 2 : step < 1 ? 1 : 0;
  for (let lat = south; lat <= north; lat += step) {
    L.polyline([[lat, west], [lat, east]], style).addTo(graticule);
    L.marker([lat, b.getWest()], { interactive: false, icon: L.divIcon({ className: 'graticule-label',
      html: lat.toFixed(decimals) + '\u00B0', iconAnchor: [-2, 12] }) }).addTo(graticule);
  }
  for (let lon = west; lon <= east; lon += step) {
    L.polyline([[south, lon], [north, lon]], style).addTo(graticule);
    L.marker([north, lon], { interactive: false, icon: L.divIcon({ className: 'graticule-label',
      html: lon.toFixed(decimals) + '\u00B0', iconAnchor: [-2, -2] }) }).addTo(graticule);
  }
}

function useTilesIfReachable() {
  const probe = new AbortController();
  const timer = setTimeout(() => probe.abort(), 4000);
  fetch('https://tile.openstreetmap.org/0/0/0.png', { mode: 'no-cors', signal: probe.signal })
    .then(() => {
      if (graticule) { graticule.remove(); graticule = null; }
      map.off('moveend', drawGraticule);
      mapBox.classList.remove('grid');
      L.tileLayer('https://tile.openstreetmap.org/{z}/{x}/{y}.png', { maxZoom: 19,
        attribution: '&copy; OpenStreetMap contributors' }).addTo(map);
    })
    .catch(() => { /* no tiles: the grid stays */ })
    .finally(() => clearTimeout(timer));
}

function setupMap() {
  if (!window.L) {
    mapBox.append(el('div', 'nomap', 'The map library (Debian package libjs-leaflet) is not installed.'));
    return;
  }
  map = L.map(mapBox, { worldCopyJump: true }).setView([20, 0], 2);
  mapBox.classList.add('grid');
  drawGraticule();
  map.on('moveend', drawGraticule);
  useTilesIfReachable();
}

function popupOf(p) {
  const box = el('div', 'popup');
  box.append(el('b', '', p.name + ' (' + hex(p.sender) + ')'), el('br'));
  box.append(document.createTextNode(localTime(p.time) + (p.crcOk ? '' : ' \u2014 with errors')));
  const facts = [];
  if (p.speed !== null && p.speed !== undefined) facts.push(p.speed + ' km/h');
  if (p.course !== null && p.course !== undefined) facts.push(p.course + '\u00B0');
  if (p.altitude !== null && p.altitude !== undefined) facts.push(p.altitude + ' m');
  if (facts.length) box.append(el('br'), document.createTextNode(facts.join(', ')));
  if (p.text) box.append(el('br'), el('i', '', p.text));
  return box;
}

function markerStyle(p) {
  const old = Date.now() - new Date(p.received || p.time).getTime() > HOUR_MS;
  const colour = old ? '#8a8a8a' : p.crcOk ? '#1d6fd8' : '#c0392b';
  return { radius: 8, color: '#fff', weight: 2, fillColor: colour, fillOpacity: old ? 0.5 : 0.9 };
}

function refreshPositions() {
  if (!map) return;
  getJson('/api/positions').then((collection) => {
    for (const f of collection.features) {
      const [lon, lat] = f.geometry.coordinates;
      const p = f.properties;
      let m = markers.get(p.sender);
      if (!m) {
        m = L.circleMarker([lat, lon]).addTo(map);
        markers.set(p.sender, m);
      }
      m.setLatLng([lat, lon]).setStyle(markerStyle(p)).bindPopup(popupOf(p));
      m.feature = f;
    }
    if (!fitted && markers.size) {
      fitted = true;
      const group = L.featureGroup([...markers.values()]);
      map.fitBounds(group.getBounds().pad(0.5), { maxZoom: 8, animate: false });
    }
    describeMarkers();
  }).catch((e) => console.warn(e));
}

// Where the markers are, readable from the page's DOM (and by its tests).
function describeMarkers() {
  const view = map.getBounds();
  const all = [...markers.values()];
  mapBox.dataset.markers = all.length;
  mapBox.dataset.inView = all.filter((m) => view.contains(m.getLatLng())).length;
  mapBox.dataset.positions = all.map((m) => m.getLatLng().lat.toFixed(4) + ',' + m.getLatLng().lng.toFixed(4)).join(' ');
}

function greyOldMarkers() {
  for (const m of markers.values()) if (m.feature) m.setStyle(markerStyle(m.feature.properties));
}

// ---- status strip ----
function chip(id, text) { document.getElementById(id).textContent = text; }

function showStatus(s) {
  document.getElementById('call').textContent = s.station.call + ' \u00B7 ' + s.station.version;
  const a = s.audio;
  chip('audio', 'audio ' + a.source + ': ' + a.state + (a.state === 'running' ? ' (' + a.level + ')' : '') +
       ', ' + Math.round(a.seconds) + ' s' + (a.drops ? ', ' + a.drops + ' dropped' : ''));
  const gw = document.getElementById('gateways');
  gw.replaceChildren();
  for (const g of s.gateways) {
    const c = el('span', 'chip gateway');
    c.dataset.gateway = g.name;
    const failing = g.on && g.attemptsFailed > 0 && !g.lastSuccess;
    const dot = el('span', 'dot' + (!g.on ? '' : failing || (g.lastError && !g.lastSuccess) ? ' bad' : ' ok'));
    c.append(dot, document.createTextNode(g.name + (g.on ? (g.lastSuccess ? ' ok ' + localTime(g.lastSuccess)
                                                                          : failing ? ' failing' : ' on') : ' off')));
    if (g.lastError) c.title = g.lastError;
    gw.append(c);
  }
  chip('gps', s.gps.status ? 'GPS: ' + s.gps.status : 'GPS');
  filesToday = s.storage.filesToday;
  showCounts();
}

let filesToday = null;
function showCounts() {
  const n = list.querySelectorAll('li[data-id]').length;
  chip('today', 'today: ' + n + (n === 1 ? ' message' : ' messages') +
       (filesToday === null ? '' : ', ' + filesToday + ' files'));
}

function refreshStatus() { getJson('/api/status').then(showStatus).catch((e) => console.warn(e)); }

// ---- waterfall ----
const waterfall = document.getElementById('waterfall');
function refreshWaterfall() {
  const next = new Image();
  next.onload = () => { waterfall.src = next.src; };
  next.src = '/api/waterfall.png?t=' + Date.now();
}

// ---- live ----
function listen() {
  const events = new EventSource('/api/events');
  events.addEventListener('message', fetchNewMessages);
  events.addEventListener('gateway', refreshStatus);
  events.addEventListener('audio', refreshStatus);
  events.addEventListener('gps', refreshStatus);
  // A lost stream reconnects by itself; what came meanwhile is fetched by id.
  events.addEventListener('open', fetchNewMessages);
}

setupMap();
fetchNewMessages();
refreshPositions();
refreshStatus();
listen();
setInterval(refreshStatus, 5000);
setInterval(refreshWaterfall, 4000);
setInterval(greyOldMarkers, 60000);
