// Fetch that travels through the shell's HTTP command inside the desktop shell.
import { flags } from '../platform';
import { hasBridge } from '../shell/bridge';

export type FetchFn = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

export function webFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  return globalThis.fetch(input, init);
}

function useShell(): boolean {
  return flags.isDesktopShell && !flags.isWebBuild && hasBridge();
}

let shellTransport: Promise<FetchFn | null> | undefined;

/** Loads the shell transport once; null when it cannot be loaded (then the web view's fetch serves). */
export function loadShellTransport(): Promise<FetchFn | null> {
  if (!shellTransport) {
    shellTransport = useShell()
      ? import('../shell/http').then(
          (m) => m.shellHttpFetch,
          () => null,
        )
      : Promise.resolve(null);
  }
  return shellTransport;
}

export async function shellFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const transport = await loadShellTransport();
  return (transport ?? webFetch)(input, init);
}
