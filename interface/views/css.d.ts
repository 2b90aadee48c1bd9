// Style sheets are imported for their side effect; Vite bundles them.
declare module '*.css';

// Vite's eager module glob, used to load every screen module.
interface ImportMeta {
  glob(patterns: string | string[], options: { eager: true }): Record<string, unknown>;
}
