// Deep links, the pending attribution token and its claim, the device identifier.
export { classifyLink, attributionToken, type DeepLink } from './links';
export { setPendingAttributionToken, peekPendingAttributionToken, takePendingAttributionToken } from './pending';
export { getDeviceId, getPlatformName } from './device';
export { startDeepLinkListener, handleLinks, NEW_LINK_EVENT } from './listener';
export { claimAttribution } from './claim';
