// Practice mode: Daren's sample journal stands in for the journal while a lesson of the tour is
// tried, and leaving brings back the journal that was open, exactly as it was. The journal half
// of that (entry list, path, token, skipped count, reset and the full reload afterwards) belongs
// to the synchronisation; this module adds the view half (page, days, drafts, focus timer, the
// selected project and the input fields), the lesson shown in the practice bar, and keeping the
// sample's texts in the chosen language.

import { signal, type ReadonlySignal } from '@preact/signals-core';
import { dayKeyOf } from './calendar';
import type { LessonSection } from './lessons';
import { sampleJournal, translateSample } from './sample';
import type { Store } from './store';
import type { Sync } from './sync';
import { t, type TextFunction } from './texts';

// What practice mode needs from the views. `S` is the view state they keep for a journal.
export interface PracticeView<S> {
  // The view state of the open journal, taken before the practice reset empties it.
  capture(): S;
  // Puts it back after leaving; `now` is the moment of leaving, so a running focus timer can
  // count the practice time off.
  restore(state: S, now: number): void;
  // Shows the lesson's page (closing the tour dialog).
  show(section: LessonSection): void;
}

export interface PracticeOptions<S> {
  store: Store;
  sync: Pick<Sync, 'enterPractice' | 'leavePractice' | 'practiceHasJournal'>;
  view: PracticeView<S>;
  // The text function of the current language, for building the sample.
  text?: TextFunction;
  now?: () => Date;
}

export class Practice<S> {
  private readonly store: Store;
  private readonly sync: PracticeOptions<S>['sync'];
  private readonly view: PracticeView<S>;
  private readonly text: TextFunction;
  private readonly now: () => Date;
  private readonly current = signal<number | null>(null);
  private savedView: { state: S } | null = null;
  // The day the sample was built for; a language switch rebuilds it for that same day, so the
  // sample's texts still match after Daren's next morning.
  private sampleDay = '';

  constructor(options: PracticeOptions<S>) {
    this.store = options.store;
    this.sync = options.sync;
    this.view = options.view;
    this.text = options.text ?? t;
    this.now = options.now ?? (() => new Date());
  }

  // The lesson whose hint the practice bar shows; null when not practising.
  get lesson(): ReadonlySignal<number | null> {
    return this.current;
  }

  // "Try in the sample" for a lesson. The first time the sample replaces the journal; while
  // practising it only changes the lesson and the page. False while busy.
  enter(lesson: number, section: LessonSection): boolean {
    const { store } = this;
    if (store.busy.value) return false;
    if (!store.practice.value) {
      const state = store.journalPath.value ? { state: this.view.capture() } : null;
      const day = dayKeyOf(this.now());
      if (!this.sync.enterPractice(sampleJournal(day, this.text))) return false;
      this.savedView = state;
      this.sampleDay = day;
    }
    this.current.value = lesson;
    this.view.show(section);
    return true;
  }

  // Drops the practice entries; back to the journal as it was (then read again), or to the
  // welcome screen when practice began without one. False while busy.
  leave(): boolean {
    const saved = this.savedView;
    if (!this.sync.leavePractice()) return false;
    this.savedView = null;
    this.current.value = null;
    this.sampleDay = '';
    if (saved) this.view.restore(saved.state, this.now().getTime());
    return true;
  }

  // Whether leaving goes back to a journal ("My journal") or out of the example.
  hasJournal(): boolean {
    return this.sync.practiceHasJournal();
  }

  // The language changed while practising: the sample's own texts follow it, the person's stay.
  switchLanguage(before: TextFunction, after: TextFunction): void {
    const { store } = this;
    if (!store.practice.value || !this.sampleDay) return;
    const old = sampleJournal(this.sampleDay, before);
    const fresh = sampleJournal(this.sampleDay, after);
    store.entries.value = translateSample(store.entries.value, old, fresh);
  }
}
