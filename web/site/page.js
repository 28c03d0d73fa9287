// The page: a photo made into a picture, a picture run at the virtual
// clock's pace on the canvas, and what to take home. The module's work is
// done in two workers started at once: the paced run holds its module while
// it goes, so everything else is done by the other.

// A worker and its calls, each answered by the module's object.
function startWorker() {
  const worker = new Worker('worker.js');
  const pending = new Map();
  let next = 1;
  const handle = { onEvent: null };
  handle.ready = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.ready) resolve();
      else if (message.failed) reject(new Error(`the module did not start: ${message.failed}`));
      else if (message.id) {
        pending.get(message.id)(message.answer);
        pending.delete(message.id);
      } else if (handle.onEvent) handle.onEvent(message);
    };
    // A worker that fails (no memory left) answers what it had been asked.
    worker.onerror = (event) => {
      const error = `the page's worker failed: ${event.message || 'no reason given'}`;
      reject(new Error(error));
      for (const answer of pending.values()) answer({ error });
      pending.clear();
    };
  });
  handle.call = (call, ...args) => new Promise((resolve) => {
    const id = next++;
    pending.set(id, resolve);
    worker.postMessage({ id, call, args });
  });
  handle.post = (message) => worker.postMessage(message);
  return handle;
}

const headless = startWorker();
const paced = startWorker();

const $ = (id) => document.getElementById(id);
const screen = $('screen');
const screenContext = screen.getContext('2d');

// What the page holds: the photo it makes pictures of, the picture it
// runs, the paced run going on.
const held = { photo: null, picture: null, run: null, frame: null, drawing: false };

// Headless work shows the busy line while it goes.
let busyCount = 0;
async function busy(work) {
  $('busy').hidden = ++busyCount === 0;
  try {
    return await work;
  } finally {
    $('busy').hidden = --busyCount === 0;
  }
}

function showError(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

const stem = (name) => name.replace(/\.[^.]*$/, '') || name;

function canvasOf({ width, height, rgba }) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
  return canvas;
}

const pngOf = (canvas) => new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));

function formValues(form) {
  return Object.fromEntries(new FormData(form).entries());
}

// A file dropped or chosen: a picture file by its "MZ", else an image.
async function open(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  showError('');
  for (const id of ['summary', 'warnings', 'info', 'outcome', 'preview-cells']) $(id).textContent = '';
  $('preview').hidden = true;
  // What ran before goes: the run shows only the picture of this file.
  await stopRun();
  held.picture = null;
  $('run').hidden = true;
  if (bytes[0] === 0x4D && bytes[1] === 0x5A) {
    held.photo = null;
    $('make').hidden = true;
    await usePicture(bytes, file.name);
  } else {
    held.photo = { bytes, name: file.name };
    $('make').hidden = false;
    await make();
  }
}

async function make() {
  const { bytes, name } = held.photo;
  const answer = await busy(headless.call('make', bytes, name, formValues($('make-form'))));
  $('summary').textContent = answer.summary || '';
  $('warnings').replaceChildren(...(answer.warnings || []).map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
  if (answer.error) return showError(answer.error);
  showError('');
  await usePicture(answer.file, `${stem(name)}.exe`);
}

// A picture to run: info says what it is, then it runs on the canvas.
async function usePicture(bytes, name) {
  const answer = await busy(headless.call('info', bytes, name));
  if (answer.error) return showError(answer.error);
  held.picture = { bytes, name };
  $('info').textContent = answer.text + answer.warnings.map((w) => `\n${w}`).join('');
  $('run').hidden = false;
  await startRun();
}

async function stopRun() {
  if (!held.run) return;
  paced.post({ stop: true });
  await held.run;
}

async function startRun() {
  await stopRun();
  const { bytes, name } = held.picture;
  $('outcome').textContent = '';
  $('stop-button').disabled = false;
  screen.focus();
  const run = paced.call('runPaced', bytes, name, formValues($('run-form')));
  held.run = run;
  const answer = await run;
  if (held.run === run) {
    held.run = null;
    $('stop-button').disabled = true;
  }
  if (answer.error) return showError(answer.error);
  if (answer.stopped) {
    $('outcome').textContent = 'Stopped.';
  } else {
    const output = answer.output ? `, having written:\n${answer.output}` : '.';
    const unpaced = answer.unpaced ? ' This browser cannot pace a run (it lacks WebAssembly JSPI): shown is the screen when the wait began, and Enter ended the wait.' : '';
    $('outcome').textContent = `Ended with return code ${answer.returnCode} after ${answer.virtualSeconds.toFixed(2)} s${output}${unpaced}`;
  }
}

// The paced run's frames, drawn at the page's own frame rate.
paced.onEvent = (message) => {
  $('time').textContent = `${message.seconds.toFixed(1)} s`;
  if (!message.frame) return;
  held.frame = message;
  if (held.drawing) return;
  held.drawing = true;
  requestAnimationFrame(() => {
    held.drawing = false;
    const { frame, width, height } = held.frame;
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    screenContext.putImageData(new ImageData(new Uint8ClampedArray(frame.buffer), width, height), 0, 0);
  });
};

// The keys the PC's keyboard has, by the names the run takes.
const keyNames = {
  Enter: 'Enter', Escape: 'Esc', ' ': 'Space', Tab: 'Tab', Backspace: 'Backspace',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
};
function keyName(key) {
  if (keyNames[key]) return keyNames[key];
  if (/^F([1-9]|10)$/.test(key)) return key;
  if (key.length === 1 && key >= ' ' && key <= '~') return key;
  return null;
}

screen.addEventListener('keydown', (event) => {
  if (event.altKey && event.key === 'Enter') {
    event.preventDefault();
    if (document.fullscreenElement) document.exitFullscreen();
    else $('monitor').requestFullscreen();
    return;
  }
  if (event.ctrlKey && event.key === 'F5') {
    event.preventDefault();
    pngOf(screen).then((png) => download(png, `${stem(held.picture.name)}.png`));
    return;
  }
  if (event.ctrlKey || event.altKey || event.metaKey || !held.run) return;
  const name = keyName(event.key);
  if (!name) return;
  event.preventDefault();
  paced.post({ key: name });
});

// The page's controls.
$('file').addEventListener('change', (event) => {
  if (event.target.files[0]) open(event.target.files[0]);
});
const drop = $('drop');
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.toggle('over', drop.contains(event.target));
});
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  if (event.dataTransfer.files[0]) open(event.dataTransfer.files[0]);
});
$('make-form').addEventListener('submit', (event) => {
  event.preventDefault();
  make();
});
$('run-form').addEventListener('submit', (event) => {
  event.preventDefault();
  startRun();
});
$('stop-button').addEventListener('click', () => stopRun());

// Headless work on the picture held: its answer, or its message shown.
async function headlessOnPicture(call, ...options) {
  const { bytes, name } = held.picture;
  const answer = await busy(headless.call(call, bytes, name, ...options));
  showError(answer.error || '');
  return answer.error ? null : answer;
}

$('download-exe').addEventListener('click', () =>
  download(new Blob([held.picture.bytes], { type: 'application/octet-stream' }), held.picture.name));
$('download-png').addEventListener('click', async () => {
  const answer = await headlessOnPicture('run', { ...formValues($('run-form')), keys: '' });
  if (!answer) return;
  if (!answer.screenshot) return showError(`${held.picture.name}: the run ended without waiting, so it left no screenshot`);
  download(await pngOf(canvasOf(answer.screenshot)), `${stem(held.picture.name)}.png`);
});
$('download-gif').addEventListener('click', async () => {
  const answer = await headlessOnPicture('record', { ...formValues($('run-form')), keys: '' });
  if (answer) download(new Blob([answer.gif], { type: 'image/gif' }), `${stem(held.picture.name)}.gif`);
});
$('preview-button').addEventListener('click', async () => {
  const answer = await headlessOnPicture('preview');
  if (!answer) return;
  const image = $('preview-image');
  URL.revokeObjectURL(image.src);
  image.src = URL.createObjectURL(await pngOf(canvasOf(answer)));
  $('preview-cells').replaceChildren(...answer.cells.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
  $('preview').hidden = false;
});

headless.call('machines').then(({ names }) => {
  const select = $('run-form').elements.machine;
  for (const name of names) select.add(new Option(name, name, name === 'vesa', name === 'vesa'));
});
headless.call('targets').then(({ names }) => {
  const select = $('make-form').elements.target;
  for (const name of names) select.add(new Option(name));
});

// For tests and anyone's scripts: the module's run and make, headless.
window.selfshow = {
  ready: Promise.all([headless.ready, paced.ready]),
  async run(bytes, options = {}) {
    const answer = await headless.call('run', bytes, 'picture.exe', options);
    if (answer.error) throw new Error(answer.error);
    return { ...answer, report: JSON.parse(answer.report) };
  },
  async make(bytes, options = {}) {
    const answer = await headless.call('make', bytes, 'image', options);
    if (answer.error) throw new Error(answer.error);
    return answer.file;
  },
};
