export { ApiClient, api, installTokenHooks, type TokenHooks, type RefreshOperation, type UploadOptions } from './client';
export { ApiError, OFFLINE_MESSAGE } from './errors';
export { shellFetch } from './shellFetch';
export { EventStreamParser, jsonMessages, warnMalformed, type EventStreamMessage, type JsonStreamHandlers, type MalformedHandler } from './eventStream';
export type { StreamEvent, StreamEventType } from './sse';
