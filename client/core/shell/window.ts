// Window control for the interface's own title strip.
import { invoke, MAIN_WINDOW } from './bridge';

function quiet(p: Promise<unknown>): Promise<void> {
  return p.then(
    () => undefined,
    () => undefined,
  );
}

export function startDragging(): Promise<void> {
  return quiet(invoke('plugin:window|start_dragging', { label: MAIN_WINDOW }));
}

/** Maximises the window, or restores it when it is maximised. */
export async function toggleMaximize(): Promise<void> {
  try {
    const maximized = await invoke<boolean>('plugin:window|is_maximized', { label: MAIN_WINDOW });
    await invoke(maximized ? 'plugin:window|unmaximize' : 'plugin:window|maximize', { label: MAIN_WINDOW });
  } catch {
    // outside the shell or refused: nothing to do
  }
}

export function focusWindow(): Promise<void> {
  return quiet(invoke('plugin:window|set_focus', { label: MAIN_WINDOW }));
}
