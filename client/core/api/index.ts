export { ApiClient, api, installTokenHooks, type TokenHooks, type RefreshOperation, type UploadOptions } from './client';
export { ApiError, OFFLINE_MESSAGE } from './errors';
export { shellFetch } from './shellFetch';
export type { StreamEvent, StreamEventType } from './sse';
