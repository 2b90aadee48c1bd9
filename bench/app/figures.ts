// Small helpers shared by the window benchmarks.
import { join } from 'node:path';
import { REPO } from '../../tests/e2e/harness/app';

export const BENCH_BIN = process.env.NOLVARA_BENCH_BIN ?? join(REPO, 'build/bench/app');

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export const ms = (v: number) => `${v.toFixed(0)} ms`;
