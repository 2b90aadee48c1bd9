import { expect, test } from 'vitest';
import { generateRecords, runModelBench } from './bench';
import { readRecord } from '../../interface/model/entry';

// Keeps the benchmark runnable as the model changes: a small journal, every figure produced.
test('the benchmark runs on a small generated journal whose records are all readable', async () => {
  const records = generateRecords(6000);
  expect(records.filter((record) => readRecord(record) === null)).toEqual([]);
  const result = await runModelBench(6000);
  expect(result.unreadable).toBe(0);
  expect(result.entries).toBeGreaterThanOrEqual(6000);
  expect(result.figures.map((figure) => figure.name)).toEqual(expect.arrayContaining(["save: one save's merge (3 written records)", 'save: a whole undoable save of one task (instant host)']));
  for (const figure of result.figures) expect(Number.isFinite(figure.median)).toBe(true);
});
