// Brings in every screen module of this folder, so each registers its page and dialogs with
// the shell (registerPage / registerDialog) just by being here. A new screen needs no edit
// anywhere else.
const modules = import.meta.glob(['./*.tsx', '!./app.tsx', '!./*.test.tsx'], { eager: true });

export const screenModules: readonly string[] = Object.keys(modules);
