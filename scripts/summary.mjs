// Adds up the results of every suite into one closing line "N passed, N failed, N skipped".
// A suite that ran but left no readable report counts as one failure, so a crash is never silent.
import { readFileSync, existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0, failed = 0, skipped = 0;

function ctest(file) {
  const xml = readFileSync(file, 'utf8');
  for (const m of xml.matchAll(/<testcase\b[^>]*\bstatus="(\w+)"/g)) {
    if (m[1] === 'run') passed++;
    else if (m[1] === 'notrun' || m[1] === 'disabled') skipped++;
    else failed++;
  }
}

function vitest(file) {
  const r = JSON.parse(readFileSync(file, 'utf8'));
  passed += r.numPassedTests ?? 0;
  failed += (r.numFailedTests ?? 0) + (r.numRuntimeErrorTestSuites ?? 0);
  skipped += (r.numPendingTests ?? 0) + (r.numTodoTests ?? 0);
  if (r.success === false && !r.numFailedTests && !r.numRuntimeErrorTestSuites) failed++;
}

function playwright(file) {
  const r = JSON.parse(readFileSync(file, 'utf8'));
  const s = r.stats ?? {};
  passed += (s.expected ?? 0) + (s.flaky ?? 0);
  failed += s.unexpected ?? 0;
  skipped += s.skipped ?? 0;
  failed += (r.errors ?? []).length;
}

// A folder of GoogleTest XML reports (the Windows suites under Wine), with expected.txt naming
// every report that must be there.
function gtestFolder(folder) {
  const names = readFileSync(join(folder, 'expected.txt'), 'utf8').split('\n').filter(Boolean);
  if (names.length === 0) failed++;
  for (const name of names) {
    const file = join(folder, name);
    if (!existsSync(file)) { console.log(`no report from windows/${name}`); failed++; continue; }
    const xml = readFileSync(file, 'utf8');
    for (const m of xml.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g)) {
      if (/<failure\b/.test(m[3] ?? '')) failed++;
      else if (/\bresult="skipped"/.test(m[1]) || /<skipped\b/.test(m[3] ?? '')) skipped++;
      else passed++;
    }
  }
}

function typecheck(file) {
  if (readFileSync(file, 'utf8').trim() === '0') passed++;
  else { console.log('type check failed (see typecheck.log)'); failed++; }
}

// Suites that ran but must have left a report (listed by the test command).
const expected = new Set(['typecheck.rc', 'ctest.xml', 'vitest.json']);
if (existsSync(join(dir, 'expected'))) {
  for (const name of readFileSync(join(dir, 'expected'), 'utf8').split('\n')) if (name) expected.add(name);
}

const suites = [['typecheck.rc', typecheck], ['ctest.xml', ctest], ['vitest.json', vitest], ['browser.json', playwright], ['e2e.json', playwright], ['windows', gtestFolder]];
for (const [name, read] of suites) {
  const file = join(dir, name);
  if (!existsSync(file)) {
    if (expected.has(name)) { console.log(`no report from ${name}`); failed++; }
    continue;
  }
  try { read(file); } catch (e) { console.log(`unreadable report ${name}: ${e.message}`); failed++; }
}
// Check lists such as the package checks: one "pass <name>", "fail <name>" or "skip <name>" a line.
const checkLists = new Set([...readdirSync(dir), ...expected].filter((name) => name.endsWith('.checks')));
for (const name of [...checkLists].sort()) {
  const file = join(dir, name);
  if (!existsSync(file)) { console.log(`no report from ${name}`); failed++; continue; }
  const lines = readFileSync(file, 'utf8').split('\n').filter((line) => line.trim() !== '');
  if (lines.length === 0) { console.log(`no checks in ${name}`); failed++; }
  for (const line of lines) {
    const word = line.split(' ', 1)[0];
    if (word === 'pass') passed++;
    else if (word === 'skip') skipped++;
    else failed++;
  }
}
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
