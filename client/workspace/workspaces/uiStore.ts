// Which workspace dialog is open, and when the desk was last saved (the chip's check mark).
import { createStore } from 'zustand/vanilla';

export type WorkspaceDialog = 'create' | 'manage' | 'templates';

export interface WorkspaceUiState {
  dialog: WorkspaceDialog | null;
  open(dialog: WorkspaceDialog): void;
  close(): void;
}

export const WorkspaceUi = createStore<WorkspaceUiState>()((set) => ({
  dialog: null,
  open: (dialog) => set({ dialog }),
  close: () => set({ dialog: null }),
}));

export const SAVED_MARK_MS = 1800;
export const MENU_MAX_ITEMS = 8;
