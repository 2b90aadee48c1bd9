// Whether the running Node.js is one the given package of the lock file runs on (its "engines"
// field, e.g. "^20.19.0 || >=22.12.0"). Exits 0 when it is; otherwise exits 1 and says what is
// needed. Runs on any Node.js from 12 on, so that an old one can tell why it does not fit.
//   node scripts/node-fits.mjs package-lock.json node_modules/vite [version]
import { readFileSync } from 'node:fs';

const [lockFile, packagePath, asked] = process.argv.slice(2);
const version = asked ?? process.versions.node;
const lock = JSON.parse(readFileSync(lockFile, 'utf8'));
const range = lock.packages?.[packagePath]?.engines?.node;
if (!range) {
  console.log(`${lockFile} names no Node.js versions for ${packagePath}`);
  process.exit(1);
}

const parse = (text) => text.replace(/^v/, '').split('.').map((part) => (/^\d+$/.test(part) ? Number(part) : null));
const compare = (a, b) => {
  for (let i = 0; i < 3; i++) if ((a[i] ?? 0) !== (b[i] ?? 0)) return (a[i] ?? 0) < (b[i] ?? 0) ? -1 : 1;
  return 0;
};

// One comparator: ^x.y.z, ~x.y.z, >=, >, <=, <, =, or a plain (possibly partial) version.
function satisfies(v, comparator) {
  const m = /^(\^|~|>=|<=|>|<|=)?\s*v?([\d.x*]+)$/.exec(comparator);
  if (!m) throw new Error(`unreadable version range "${comparator}"`);
  const op = m[1] ?? '';
  const parts = m[2].split('.').filter((p) => p !== 'x' && p !== '*').map(Number);
  const base = [parts[0] ?? 0, parts[1] ?? 0, parts[2] ?? 0];
  const c = compare(v, base);
  switch (op) {
    case '>=': return c >= 0;
    case '>': return c > 0;
    case '<=': return c <= 0;
    case '<': return c < 0;
    case '^': {
      // the left-most non-zero part stays
      const lead = base[0] !== 0 ? 0 : base[1] !== 0 ? 1 : 2;
      return c >= 0 && v.slice(0, lead + 1).every((p, i) => p === base[i]);
    }
    case '~': return c >= 0 && v[0] === base[0] && (parts.length < 2 || v[1] === base[1]);
    default: return parts.every((p, i) => v[i] === p); // "=1.2.3", "20", "20.x"
  }
}

const v = parse(version);
const fits = range.split('||').some((set) =>
  set.trim().split(/\s+/).filter(Boolean).every((comparator) => satisfies(v, comparator)),
);
if (fits) process.exit(0);
console.log(`Node.js ${range} (found: ${version})`);
process.exit(1);
