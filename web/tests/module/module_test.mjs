// The WebAssembly module against the native command: the same runs give the
// same screens, return codes, reports and instruction counts on every
// machine and both CPUs, and a picture made from a PNG already at the
// screen's size is byte for byte the one `selfshow make` writes.
//   node web/tests/module/module_test.mjs   (after sh scripts/web.sh)
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { pngOf, readPng } from '../png.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const selfshow = path.join(root, 'build/selfshow');
const site = path.join(root, 'build-web/site');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'selfshow-module-'));
const run = promisify(execFile);

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

// A truecolour PNG with alpha: a gradient whose corners run from opaque to
// clear, so that the background shows through as make composites it.
function writeRgbaPng(file, width, height) {
  fs.writeFileSync(file, pngOf(width, height, 4, (x, y) =>
    [(x * 255) / width, (y * 255) / height, ((x + y) * 7) & 255, x < width / 8 ? (y * 255) / height : 255]));
}

// At most `limit` native processes at once.
async function pooled(jobs, limit) {
  const results = new Array(jobs.length);
  let next = 0;
  await Promise.all(Array.from({ length: limit }, async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  }));
  return results;
}

async function make(image, output, ...options) {
  await run(selfshow, ['make', '-q', ...options, image, '-o', output]);
  return new Uint8Array(fs.readFileSync(output));
}

// What `selfshow make` says of the picture, past the picture's name.
async function summaryOfMake(image, output, ...options) {
  const { stdout } = await run(selfshow, ['make', ...options, image, '-o', output]);
  return stdout.slice(stdout.indexOf(': ') + 2).trim();
}

const require = createRequire(import.meta.url);
const createSelfshow = require(path.join(site, 'selfshow.js'));
const selfshowCalls = require(path.join(site, 'calls.js'));
const module = selfshowCalls(await createSelfshow({ wasmBinary: fs.readFileSync(path.join(site, 'selfshow.wasm')) }));

// Pictures of each depth and screen, run- and raw-coded.
const pictures = {
  'SVGA.EXE': await make(path.join(root, 'samples/sample.png'), path.join(work, 'SVGA.EXE')),
  'VGA256.EXE': await make(path.join(root, 'samples/sample-256.png'), path.join(work, 'VGA256.EXE'), '--target', 'vga256', '--raw'),
  'EGA.EXE': await make(path.join(root, 'samples/photo.jpg'), path.join(work, 'EGA.EXE'), '--target', 'ega'),
  'CGA.EXE': await make(path.join(root, 'samples/photo.jpg'), path.join(work, 'CGA.EXE'), '--target', 'cga'),
};

const cases = [];
for (const name of Object.keys(pictures))
  for (const machine of module.machines())
    for (const cpu of ['native', 'x86']) cases.push({ name, machine, cpu });

const native = await pooled(cases.map(({ name, machine, cpu }) => async () => {
  const stem = path.join(work, `${name}-${machine}-${cpu}`);
  const args = ['run', '-q', '--machine', machine, '--cpu', cpu, '--report', `${stem}.json`, '--screenshot', `${stem}.png`, path.join(work, name)];
  const code = await run(selfshow, args).then(() => 0, (e) => e.code);
  const report = fs.readFileSync(`${stem}.json`, 'utf8');
  return { code, report, screenshot: fs.existsSync(`${stem}.png`) ? readPng(`${stem}.png`) : null };
}), os.cpus().length);

cases.forEach(({ name, machine, cpu }, i) => {
  const what = `${name} on ${machine} (${cpu})`;
  const r = module.run(pictures[name], name, { machine, cpu });
  if (r.error) return check(false, `${what}: ${r.error}`);
  const expected = native[i];
  check(r.returnCode === expected.code, `${what}: return code ${r.returnCode}, native ${expected.code}`);
  check(r.report === expected.report, `${what}: the report differs:\n${r.report}\nnative:\n${expected.report}`);
  const a = r.screenshot, b = expected.screenshot;
  check(!a === !b, `${what}: a screenshot from one only`);
  if (a && b)
    check(a.width === b.width && a.height === b.height && Buffer.compare(Buffer.from(a.rgba), Buffer.from(b.rgba)) === 0,
      `${what}: the screen differs (${a.width}x${a.height} against ${b.width}x${b.height})`);
});

// The preview sheet, its labels drawn with the fonts the page embeds.
{
  const sheet = path.join(work, 'sheet.png');
  await run(selfshow, ['preview', '-q', path.join(work, 'EGA.EXE'), '-o', sheet]);
  const expected = readPng(sheet), shown = module.preview(pictures['EGA.EXE'], 'EGA.EXE');
  check(!shown.error && shown.width === expected.width && shown.height === expected.height &&
    Buffer.compare(Buffer.from(shown.rgba), Buffer.from(expected.rgba)) === 0, `the preview sheet differs from the native command's ${shown.error ?? ''}`);
}

// PNGs at the target's screen size: nothing is resized or padded.
const rgba = path.join(work, 'gradient.png');
writeRgbaPng(rgba, 640, 480);
const sizedCases = [
  { image: path.join(root, 'samples/sample.png'), options: {} },
  { image: rgba, options: {} },
  { image: rgba, options: { background: 'navy', dither: 'ordered' } },
  { image: rgba, options: { target: 'vga', dither: 'none' } },
  { image: path.join(root, 'samples/sample.png'), options: { target: 'vga', gravity: 'south' } },
];
for (const { image, options } of sizedCases) {
  const flags = Object.entries(options).flatMap(([key, value]) => [`--${key}`, value]);
  const expected = await make(image, path.join(work, 'MADE.EXE'), ...flags);
  const made = module.makeFromFile(new Uint8Array(fs.readFileSync(image)), path.basename(image), options);
  const what = `make ${path.basename(image)} ${flags.join(' ')}`;
  if (made.error) {
    check(false, `${what}: ${made.error}`);
    continue;
  }
  check(Buffer.compare(Buffer.from(made.file), Buffer.from(expected)) === 0, `${what}: not the native command's file`);
  const said = await summaryOfMake(image, path.join(work, 'MADE.EXE'), ...flags);
  check(made.summary.slice(made.summary.indexOf(': ') + 2) === said, `${what}: says "${made.summary}", the command "${said}"`);
}

// Bad input: the module answers with selfshow's own message.
const badCases = [
  { call: () => module.run(new TextEncoder().encode('not a picture'), 'notes.txt', {}), says: 'notes.txt: ' },
  { call: () => module.run(pictures['SVGA.EXE'].slice(0, 300), 'CUT.EXE', {}), says: 'CUT.EXE: ' },
  { call: () => module.run(pictures['SVGA.EXE'], 'SVGA.EXE', { machine: 'amiga' }), says: "unknown machine 'amiga'" },
  { call: () => module.makeFromFile(new TextEncoder().encode('hello'), 'notes.txt', {}), says: 'notes.txt: not an image selfshow reads' },
  { call: () => module.makeFromFile(fs.readFileSync(rgba).subarray(0, 2000), 'cut.png', {}), says: 'cut.png: bad PNG' },
  { call: () => module.info(new Uint8Array(10), 'ZERO.EXE'), says: 'ZERO.EXE: ' },
];
for (const { call, says } of badCases) {
  const answer = call();
  check(typeof answer.error === 'string' && answer.error.includes(says), `expected an error with "${says}", got ${JSON.stringify(answer.error)}`);
}

fs.rmSync(work, { recursive: true, force: true });
if (failures.length) {
  console.error(`${failures.length} of the module's checks failed:\n` + failures.join('\n'));
  process.exit(1);
}
console.log(`module: ${cases.length} runs as the native command's, ${sizedCases.length} pictures made byte for byte alike, ${badCases.length} bad inputs told`);
