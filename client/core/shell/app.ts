import { invoke } from './bridge';

/** The shell's version text; "0.0.0" outside the shell or when the command fails. */
export async function appVersion(): Promise<string> {
  try {
    const v = await invoke<unknown>('plugin:app|version');
    return typeof v === 'string' && v ? v : '0.0.0';
  } catch {
    return '0.0.0';
  }
}
