// The phone page: asks for the PIN, follows the program's state over the
// WebSocket and sends the phone's commands. Song titles and texts come from
// users, the cloud and imported files, so rows are built with DOM calls and
// textContent only; nothing here parses text as markup.

const CACHE_SONGS = 'tavelmo_songs';
const CACHE_BIBLE = 'tavelmo_bible';
const PIN_KEY = 'tavelmo_pin';
const RETRY_MS = 2000;
const MAX_RESULTS = 25;

interface PSlide { id: string; content: string }
interface PSong { id: string; title: string; artist: string | null; slides: PSlide[] }
interface PVerse { verse: number; text: string }
interface PChapter { chapter: number; verses: PVerse[] }
interface PBook { id: string; name: string; chapters: PChapter[] }
type Msg = Record<string, unknown>;

// ---- storage: any failure counts as nothing stored ----
function sget(key: string): string | null {
  try { return localStorage.getItem(key); } catch { return null; }
}
function sset(key: string, value: string): void {
  try { localStorage.setItem(key, value); } catch { /* memory only */ }
}
function sdel(key: string): void {
  try { localStorage.removeItem(key); } catch { /* memory only */ }
}
function cached<T>(key: string): T[] | null {
  const text = sget(key);
  if (!text) return null;
  try {
    const v = JSON.parse(text) as unknown;
    return Array.isArray(v) ? (v as T[]) : null;
  } catch { return null; }
}

// ---- page state ----
let ws: WebSocket | null = null;
let rt: ReturnType<typeof setTimeout> | null = null;
let songs: PSong[] = [];
let books: PBook[] = [];
let ready = false;
let pin = '';
let sv: 'list' | 'slides' = 'list';
let bv: 'books' | 'chapters' | 'verses' = 'books';
let aSong: string | null = null;
let aTitle = '';
let aSlide = -1;
let selBook: PBook | null = null;
let selCh: number | null = null;
let selVerseNum = -1;
let isLive = false;
let fontAutoOn = true;
let curTab: 'songs' | 'bible' = 'songs';
let searchFilter: 'all' | 'songs' | 'bible' = 'all';
const PAGE = 15;
let songPage = 1;
let searchTimer: ReturnType<typeof setTimeout> | null = null;

// ---- DOM helpers ----
const $ = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;
const SVG_NS = 'http://www.w3.org/2000/svg';

function el(tag: string, cls?: string, text?: string): HTMLElement {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

function icon(paths: string[]): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  for (const d of paths) {
    const p = document.createElementNS(SVG_NS, 'path');
    p.setAttribute('d', d);
    svg.appendChild(p);
  }
  return svg;
}
const MUSIC = ['M9 18V5l12-2v13', 'M6 21a3 3 0 1 0 0-6 3 3 0 0 0 0 6z', 'M18 19a3 3 0 1 0 0-6 3 3 0 0 0 0 6z'];
const BOOK = ['M4 19.5A2.5 2.5 0 0 1 6.5 17H20', 'M6.5 2H20v20H6.5A2.5 2.5 0 0 1 4 19.5v-15A2.5 2.5 0 0 1 6.5 2z'];
const CHEVRON_LEFT = ['m15 18-6-6 6-6'];

// Older phone browsers lack replaceChildren.
function fill(box: HTMLElement, ...children: Node[]): void {
  while (box.firstChild) box.removeChild(box.firstChild);
  for (const child of children) box.appendChild(child);
}

function waiting(text: string): HTMLElement {
  const w = el('div', 'wait');
  w.append(el('div', 'spin'), el('div', '', text));
  return w;
}

function scrollTo(row: Element | null | undefined): void {
  row?.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
}

function mark(row: Element, on: boolean): void {
  row.classList.toggle('live', on && isLive);
  row.classList.toggle('sel', on && !isLive);
}

// ---- search text ----
export function normAr(text: string): string {
  return text
    .replace(/[\u064B-\u0652]/g, '')
    .replace(/\u0649/g, '\u064A')
    .replace(/\u0629/g, '\u0647')
    .replace(/[\u0623\u0625\u0622]/g, '\u0627')
    .replace(/\r?\n|\r/g, ' ')
    .toLowerCase();
}

/** The text with every place where its lower-cased form holds the query marked. */
function hl(text: string, q: string): DocumentFragment {
  const frag = document.createDocumentFragment();
  const low = text.toLowerCase();
  let at = 0;
  if (q) {
    for (let i = low.indexOf(q); i >= 0; i = low.indexOf(q, i + q.length)) {
      if (i > at) frag.append(text.slice(at, i));
      const m = el('mark', 'hl', text.slice(i, i + q.length));
      frag.append(m);
      at = i + q.length;
    }
  }
  if (at < text.length) frag.append(text.slice(at));
  return frag;
}

const firstLine = (song: PSong) => (song.slides[0]?.content ?? '').split('\n')[0] ?? '';

// ---- sending ----
function send(msg: Msg): void {
  if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(msg));
}

// ---- connection ----
function setConn(ok: boolean): void {
  $('connDot').classList.toggle('ok', ok);
  $('connLbl').textContent = ok ? 'متصل' : 'غير متصل';
  if (!ok && !ready) showLoading();
}

function showGate(message = ''): void {
  $('pinGate').classList.remove('hidden');
  $('pinErr').textContent = message;
  const input = $<HTMLInputElement>('pinIn');
  input.value = '';
  setTimeout(() => input.focus(), 50);
}

function retry(): void {
  if (rt) clearTimeout(rt);
  rt = setTimeout(() => void connect(), RETRY_MS);
}

async function connect(): Promise<void> {
  if (rt) { clearTimeout(rt); rt = null; }
  if (!pin) { showGate(); return; }
  let res: Response;
  try {
    res = await fetch('/check?pin=' + encodeURIComponent(pin), { cache: 'no-store' });
  } catch {
    setConn(false);
    retry();
    return;
  }
  if (res.status === 204) {
    sset(PIN_KEY, pin);
    $('pinGate').classList.add('hidden');
    openSocket();
  } else if (res.status === 429) {
    showGate('محاولات كثيرة — انتظر دقيقة');
  } else {
    sdel(PIN_KEY);
    pin = '';
    showGate(res.status === 401 ? 'رمز غير صحيح — ربما تغيّر في التطبيق' : '');
  }
}

function submitPin(): void {
  const v = $<HTMLInputElement>('pinIn').value.trim();
  if (!/^[0-9]{4}$/.test(v)) { $('pinErr').textContent = 'الرمز 4 أرقام'; return; }
  pin = v;
  void connect();
}

function openSocket(): void {
  const sock = new WebSocket('ws://' + location.host + '/ws?pin=' + encodeURIComponent(pin));
  ws = sock;
  sock.addEventListener('open', () => {
    setConn(true);
    if (ready) {
      if (sv === 'list') rSongs();
      if (bv === 'books') rBooks();
    } else {
      showLoading();
    }
    send({ cmd: 'request-state' });
  });
  sock.addEventListener('close', () => {
    if (ws !== sock) return;
    ws = null;
    setConn(false);
    retry();
  });
  sock.addEventListener('error', () => sock.close());
  sock.addEventListener('message', (e) => {
    try {
      const msg = JSON.parse(String(e.data)) as Msg;
      if (!msg || typeof msg !== 'object' || msg.type === 'pin-changed') return;
      if (msg.type === 'initial') applyInitial(msg);
      else if (msg.type === 'delta') applyDelta(msg);
    } catch { /* the page keeps its state */ }
  });
}

function showLoading(): void {
  if (!ready) fill($('sc'), waiting('جاري الاتصال بالتطبيق...'));
  if (books.length === 0) fill($('bcc'), waiting('جاري تحميل الكتاب المقدس...'));
}

// ---- state from the program ----
function titleOf(id: string | null): string | null {
  return songs.find((s) => s.id === id)?.title ?? null;
}

function applyInitial(msg: Msg): void {
  ready = true;
  if (Array.isArray(msg.songs)) { songs = msg.songs as PSong[]; sset(CACHE_SONGS, JSON.stringify(songs)); }
  if (Array.isArray(msg.bibleBooks)) { books = msg.bibleBooks as PBook[]; sset(CACHE_BIBLE, JSON.stringify(books)); }
  searchIndex = null;
  if (typeof msg.screenMode === 'string' && msg.screenMode) setModeUI(msg.screenMode);
  if (typeof msg.isLive === 'boolean') setLiveUI(msg.isLive);
  if (typeof msg.fontAuto === 'boolean') setFontAutoUI(msg.fontAuto);
  aSong = typeof msg.activeSongId === 'string' && msg.activeSongId ? msg.activeSongId : null;
  aSlide = typeof msg.activeSlideIndex === 'number' ? msg.activeSlideIndex : -1;
  const t = titleOf(aSong);
  if (t !== null) aTitle = t;
  if (sv === 'list') rSongs();
  else { rSlides(); songsCrumb(); }
  if (bv === 'books') rBooks();
}

function applyDelta(msg: Msg): void {
  if (typeof msg.isLive === 'boolean') setLiveUI(msg.isLive);
  if (typeof msg.screenMode === 'string' && msg.screenMode) setModeUI(msg.screenMode);
  if (typeof msg.fontAuto === 'boolean') setFontAutoUI(msg.fontAuto);
  const bible = msg.contentMode === 'bible';
  const bookName = typeof msg.bibleBook === 'string' ? msg.bibleBook : '';
  const chapter = typeof msg.bibleChapter === 'number' ? msg.bibleChapter : -1;
  const vIdx = typeof msg.bibleVerseIdx === 'number' ? msg.bibleVerseIdx : -1;
  if (bible && bookName && chapter > 0) followBible(bookName, chapter, vIdx);
  if ('songId' in msg && !bible) {
    const prev = aSong;
    aSong = typeof msg.songId === 'string' ? msg.songId : null;
    aSlide = typeof msg.slideIdx === 'number' ? msg.slideIdx : -1;
    const t = titleOf(aSong);
    if (t !== null) aTitle = t;
    if (sv === 'list') markSongs();
    else if (aSong !== prev) { rSlides(); songsCrumb(); }
    else markSlides(true);
  }
}

function verseAt(ch: PChapter | undefined, idx: number): number {
  return idx >= 0 ? (ch?.verses[idx]?.verse ?? -1) : -1;
}

function followBible(bookName: string, chapter: number, vIdx: number): void {
  if (bv === 'verses' && selBook && selBook.name === bookName && selCh === chapter) {
    if (vIdx >= 0) {
      selVerseNum = verseAt(selBook.chapters.find((c) => c.chapter === chapter), vIdx);
      markVerses(true);
    }
    return;
  }
  const book = books.find((b) => b.name === bookName || b.id === bookName);
  const ch = book?.chapters.find((c) => c.chapter === chapter);
  if (!book || !ch) return;
  selBook = book;
  selCh = chapter;
  selVerseNum = verseAt(ch, vIdx);
  setActivePill('bible');
  showPane('bible');
  rVerses();
  markVerses(true);
}

function setLiveUI(live: boolean): void {
  isLive = live;
  $('liveBtn').classList.toggle('on', live);
  $('liveLbl').textContent = live ? 'إيقاف' : 'بث';
  if (sv === 'list') markSongs();
  else markSlides(true);
  if (bv === 'verses') markVerses(false);
}

function setModeUI(mode: string): void {
  for (const m of ['current', 'default', 'black']) $('mode-' + m).classList.toggle('active', m === mode);
}

function setFontAutoUI(on: boolean): void {
  fontAutoOn = on;
  $('fontAuto').classList.toggle('on', on);
}

// ---- panes and pills ----
function showPane(name: 'search' | 'songs' | 'bible'): void {
  for (const p of ['search', 'songs', 'bible']) $('pane-' + p).classList.toggle('hidden', p !== name);
}

function setActivePill(name: 'all' | 'songs' | 'bible'): void {
  for (const p of ['all', 'songs', 'bible']) $('tab-' + p).classList.toggle('active', p === name);
}

function showTab(tab: 'songs' | 'bible'): void {
  showPane(tab);
  if (tab === 'songs' && sv === 'list') rSongs();
  if (tab === 'bible' && bv === 'books') rBooks();
}

const searching = () => $<HTMLInputElement>('gq').value.trim() !== '';

// ---- songs ----
function songRow(song: PSong, sub: Node | string, q = ''): HTMLElement {
  const row = el('div', 'row');
  const tile = el('div', 'tile');
  tile.append(icon(MUSIC));
  const txt = el('div', 'txt');
  const title = el('div', 'title');
  title.append(hl(song.title, q));
  const subEl = el('div', 'sub');
  subEl.append(sub);
  txt.append(title, subEl);
  row.append(tile, txt);
  row.addEventListener('click', () => openSong(song.id, song.title));
  return row;
}

function rSongs(): void {
  songPage = 1;
  drawSongs();
}

function drawSongs(): void {
  const box = $('sc');
  if (!ready) { fill(box, waiting('جاري الاتصال بالتطبيق...')); return; }
  if (songs.length === 0) { fill(box, el('div', 'empty', 'لا توجد نتائج')); return; }
  const card = el('div', 'card');
  const shown = songs.slice(0, songPage * PAGE);
  for (const song of shown) {
    const row = songRow(song, firstLine(song));
    row.dataset.id = song.id;
    card.append(row);
  }
  const nodes: Node[] = [card];
  const left = songs.length - shown.length;
  if (left > 0) {
    const more = el('button', 'more', 'عرض المزيد (' + left + ' متبقي)');
    more.addEventListener('click', () => { songPage++; drawSongs(); });
    nodes.push(more);
  }
  fill(box, ...nodes);
  markSongs();
}

function markSongs(): void {
  if (sv !== 'list') return;
  for (const row of Array.from($('sc').querySelectorAll<HTMLElement>('.row'))) mark(row, row.dataset.id === aSong);
}

function crumbLink(text: string, go: () => void): HTMLElement {
  const a = el('a', '', text);
  a.addEventListener('click', go);
  return a;
}

function crumbSep(): SVGSVGElement {
  return icon(CHEVRON_LEFT);
}

function songsCrumb(): void {
  const crumb = $('songsCrumb');
  crumb.classList.remove('hidden');
  $('songsBack').classList.remove('hidden');
  fill(crumb, crumbLink('الترانيم', songsBack), crumbSep(), el('span', '', aTitle));
}

function openSong(id: string, title: string): void {
  aSong = id;
  aTitle = title;
  sv = 'slides';
  send({ cmd: 'select-song', songId: id });
  rSlides();
  songsCrumb();
}

function rSlides(): void {
  const box = $('sc');
  const song = songs.find((s) => s.id === aSong);
  if (!song) { fill(box, el('div', 'empty', 'لا توجد شرائح')); return; }
  if (song.slides.length === 0) { fill(box, el('div', 'empty', 'لا توجد شرائح')); return; }
  const card = el('div', 'card');
  song.slides.forEach((slide, i) => {
    const row = el('div', 'row slide');
    row.dataset.idx = String(i);
    row.append(el('div', 'num', String(i + 1)), el('div', 'body', slide.content));
    row.addEventListener('click', () => {
      aSlide = i;
      for (const r of Array.from(card.children)) r.classList.remove('live', 'sel');
      row.classList.add('sel');
      scrollTo(row);
      send({ cmd: 'select-slide', songId: song.id, originalIndex: i, content: slide.content });
    });
    card.append(row);
  });
  fill(box, card);
  markSlides(true);
}

function markSlides(scroll: boolean): void {
  if (sv !== 'slides') return;
  let marked: Element | null = null;
  for (const row of Array.from($('sc').querySelectorAll<HTMLElement>('.row'))) {
    const on = Number(row.dataset.idx) === aSlide;
    mark(row, on);
    if (on) marked = row;
  }
  if (scroll) scrollTo(marked);
}

function songsBack(): void {
  sv = 'list';
  aTitle = '';
  $('songsCrumb').classList.add('hidden');
  $('songsBack').classList.add('hidden');
  rSongs();
}

// ---- Bible ----
function bibleChrome(parts: Node[]): void {
  const crumb = $('bibleCrumb');
  const show = parts.length > 0;
  crumb.classList.toggle('hidden', !show);
  $('bibleBack').classList.toggle('hidden', !show);
  fill(crumb, ...parts);
}

function rBooks(): void {
  bv = 'books';
  bibleChrome([]);
  const box = $('bcc');
  if (!ready && books.length === 0) { fill(box, waiting('جاري تحميل الكتاب المقدس...')); return; }
  if (books.length === 0) { fill(box, el('div', 'empty', 'لا توجد بيانات')); return; }
  const card = el('div', 'card');
  for (const book of books) {
    const row = el('div', 'row');
    row.append(el('div', 'title', book.name));
    row.addEventListener('click', () => { selBook = book; rChapters(); });
    card.append(row);
  }
  fill(box, card);
}

function rChapters(): void {
  const book = selBook;
  if (!book) { rBooks(); return; }
  bv = 'chapters';
  bibleChrome([crumbLink('الكتاب المقدس', () => { selBook = null; rBooks(); }), crumbSep(), el('span', '', book.name)]);
  const grid = el('div', 'grid');
  for (const ch of book.chapters) {
    const cell = el('button', 'cell', String(ch.chapter));
    cell.addEventListener('click', () => {
      selCh = ch.chapter;
      selVerseNum = -1;
      send({ cmd: 'bible-chapter', bookName: book.name, chapter: ch.chapter });
      rVerses();
    });
    grid.append(cell);
  }
  fill($('bcc'), grid);
}

function rVerses(): void {
  const book = selBook;
  const ch = book?.chapters.find((c) => c.chapter === selCh);
  if (!book || !ch) { rChapters(); return; }
  bv = 'verses';
  bibleChrome([
    crumbLink('الكتاب المقدس', () => { selBook = null; rBooks(); }),
    crumbSep(),
    crumbLink(book.name, rChapters),
    crumbSep(),
    el('span', '', 'إصحاح ' + ch.chapter),
  ]);
  const card = el('div', 'card');
  for (const v of ch.verses) {
    const row = el('div', 'row verse');
    row.dataset.verse = String(v.verse);
    row.append(el('div', 'num', String(v.verse)), el('div', 'body', v.text));
    row.addEventListener('click', () => {
      selVerseNum = v.verse;
      markVerses(false);
      send({ cmd: 'bible-verse', bookName: book.name, chapter: ch.chapter, verse: v.verse, text: v.text });
    });
    card.append(row);
  }
  fill($('bcc'), card);
  markVerses(false);
}

function markVerses(scroll: boolean): void {
  if (bv !== 'verses') return;
  let marked: Element | null = null;
  for (const row of Array.from($('bcc').querySelectorAll<HTMLElement>('.row'))) {
    const on = Number(row.dataset.verse) === selVerseNum;
    mark(row, on);
    if (on) marked = row;
  }
  if (scroll) scrollTo(marked);
}

function bibleBack(): void {
  if (bv === 'verses') rChapters();
  else { selBook = null; rBooks(); }
}

// ---- search ----
interface SearchIndex { songs: { title: string; lines: string[][] }[]; verses: string[][][] }
let searchIndex: SearchIndex | null = null;

function index(): SearchIndex {
  if (!searchIndex) {
    searchIndex = {
      songs: songs.map((s) => ({
        title: normAr(s.title),
        lines: s.slides.map((sl) => sl.content.split('\n').map((l) => (l.trim() ? normAr(l) : ''))),
      })),
      verses: books.map((b) => b.chapters.map((c) => c.verses.map((v) => normAr(v.text)))),
    };
  }
  return searchIndex;
}

function runUnifiedSearch(raw: string): void {
  const q = normAr(raw.trim());
  if (!q.trim()) { showTab(curTab); return; }
  const box = $('sr');
  showPane('search');
  if (!ready) { fill(box, waiting('جاري الاتصال بالتطبيق...')); return; }
  const idx = index();
  const rows: HTMLElement[] = [];
  if (searchFilter !== 'bible') {
    for (let i = 0; i < songs.length && rows.length < MAX_RESULTS; i++) {
      const song = songs[i];
      const n = idx.songs[i];
      if (n.title.includes(q)) {
        rows.push(songRow(song, hl(firstLine(song), q), q));
        continue;
      }
      let line: string | null = null;
      for (let s = 0; s < n.lines.length && line === null; s++) {
        const k = n.lines[s].findIndex((l) => l.includes(q));
        if (k >= 0) line = song.slides[s].content.split('\n')[k].trim();
      }
      if (line !== null) rows.push(songRow(song, hl(line, q), q));
    }
  }
  if (searchFilter !== 'songs') {
    outer: for (let b = 0; b < books.length; b++) {
      const book = books[b];
      for (let c = 0; c < book.chapters.length; c++) {
        if (rows.length >= MAX_RESULTS) break outer;
        const ch = book.chapters[c];
        const k = idx.verses[b][c].findIndex((t) => t.includes(q));
        if (k < 0) continue;
        const v = ch.verses[k];
        const row = el('div', 'row');
        const tile = el('div', 'tile bible');
        tile.append(icon(BOOK));
        const txt = el('div', 'txt');
        const sub = el('div', 'sub');
        sub.append(hl(v.text, q));
        txt.append(el('div', 'title', book.name + ' ' + ch.chapter + ':' + v.verse), sub);
        row.append(tile, txt);
        row.addEventListener('click', () => selectBibleResult(book.id, ch.chapter, v.verse));
        rows.push(row);
      }
    }
  }
  if (rows.length === 0) { fill(box, el('div', 'empty', 'لا توجد نتائج')); return; }
  const card = el('div', 'card');
  card.append(...rows);
  fill(box, card);
}

function selectBibleResult(bookId: string, chapter: number, verse: number): void {
  const book = books.find((b) => b.id === bookId);
  const ch = book?.chapters.find((c) => c.chapter === chapter);
  if (!book || !ch) return;
  selBook = book;
  selCh = chapter;
  selVerseNum = verse;
  const v = ch.verses.find((x) => x.verse === verse);
  send({ cmd: 'bible-chapter', bookName: book.name, chapter });
  send({ cmd: 'bible-verse', bookName: book.name, chapter, verse, text: v?.text ?? '' });
}

function onSearchInput(): void {
  const box = $<HTMLInputElement>('gq');
  if (searchTimer) clearTimeout(searchTimer);
  $('qclear').classList.toggle('hidden', box.value === '');
  $('tab-all').classList.toggle('hidden', !searching());
  if (searching()) { setActivePill('all'); searchFilter = 'all'; }
  else setActivePill(curTab);
  const value = box.value;
  searchTimer = setTimeout(() => runUnifiedSearch(value), value.length <= 2 ? 0 : 200);
}

function clearSearch(): void {
  const box = $<HTMLInputElement>('gq');
  box.value = '';
  if (searchTimer) { clearTimeout(searchTimer); searchTimer = null; }
  $('qclear').classList.add('hidden');
  $('tab-all').classList.add('hidden');
  box.focus();
  setActivePill(curTab);
  runUnifiedSearch('');
}

function tapPill(name: 'all' | 'songs' | 'bible'): void {
  setActivePill(name);
  if (searching()) {
    searchFilter = name;
    runUnifiedSearch($<HTMLInputElement>('gq').value);
  } else if (name !== 'all') {
    curTab = name;
    showTab(name);
  }
}

// ---- bottom bar ----
function fontBump(button: HTMLElement, delta: number): void {
  setFontAutoUI(false);
  send({ cmd: 'font-bump', delta });
  button.animate?.([{ transform: 'scale(1)' }, { transform: 'scale(1.25)' }, { transform: 'scale(1)' }], { duration: 220 });
}

function setMode(mode: string): void {
  send({ cmd: 'screen-mode', mode });
  setModeUI(mode);
}

// ---- start ----
function start(): void {
  $('pinBtn').addEventListener('click', submitPin);
  $('pinIn').addEventListener('keydown', (e) => { if ((e as KeyboardEvent).key === 'Enter') submitPin(); });
  $('liveBtn').addEventListener('click', () => send({ cmd: isLive ? 'stop-live' : 'go-live' }));
  $('gq').addEventListener('input', onSearchInput);
  $('qclear').addEventListener('click', clearSearch);
  $('tab-all').addEventListener('click', () => tapPill('all'));
  $('tab-songs').addEventListener('click', () => tapPill('songs'));
  $('tab-bible').addEventListener('click', () => tapPill('bible'));
  $('songsBack').addEventListener('click', songsBack);
  $('bibleBack').addEventListener('click', bibleBack);
  $('fontAuto').addEventListener('click', () => {
    const on = !fontAutoOn;
    send({ cmd: 'font-auto', on });
    setFontAutoUI(on);
  });
  $('fontDown').addEventListener('click', () => fontBump($('fontDown'), -4));
  $('fontUp').addEventListener('click', () => fontBump($('fontUp'), 4));
  for (const m of ['current', 'default', 'black']) $('mode-' + m).addEventListener('click', () => setMode(m));

  const cachedSongs = cached<PSong>(CACHE_SONGS);
  if (cachedSongs) { songs = cachedSongs; ready = true; }
  const cachedBooks = cached<PBook>(CACHE_BIBLE);
  if (cachedBooks) books = cachedBooks;

  const fromAddress = new URLSearchParams(location.search).get('pin');
  if (fromAddress) {
    sset(PIN_KEY, fromAddress);
    history.replaceState(null, '', location.pathname);
    pin = fromAddress;
  } else {
    pin = sget(PIN_KEY) ?? '';
  }
  showLoading();
  void connect();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
