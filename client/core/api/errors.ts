export type ApiMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE' | 'SSE';

export class ApiError extends Error {
  override name = 'ApiError';
  constructor(
    readonly method: ApiMethod,
    readonly path: string,
    readonly status: number,
    readonly detail?: string,
  ) {
    super(`${method} ${path}: ${status}${detail ? ` ${detail}` : ''}`);
  }
}

export const OFFLINE_MESSAGE = 'No internet connection';

export function offlineError(): Error {
  return new Error(OFFLINE_MESSAGE);
}

export function isAbortError(e: unknown): boolean {
  return e instanceof Error && e.name === 'AbortError';
}
