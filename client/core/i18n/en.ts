// Texts of the start-up screens, connection banner, lazy placeholders and error boundary.
export const en = {
  'connecting.title': 'Connecting…',
  'connecting.offline': 'No internet connection. Check your network or VPN.',
  'connecting.unreachable': "Can't reach Veko's servers. Your link may be unstable, blocked, or filtered.",
  'connecting.retry': 'Try again',
  'banner.interrupted': 'Connection interrupted',
  'banner.restored': 'Connection restored',
  'boundary.title': 'Widget error',
  'boundary.retry': 'Retry',
  'lazy.settings': 'Loading settings…',
  'lazy.status': 'Loading status…',
  'lazy.portfolio': 'Loading portfolio…',
  'lazy.botPortfolio': 'Loading AI portfolio…',
  'lazy.earningsCalendar': 'Loading earnings calendar…',
  'lazy.asset': 'Loading asset…',
  'lazy.explorer': 'Loading explorer…',
  'lazy.chat': 'Loading chat…',
  'guest.browsing': 'Browsing as guest',
  'guest.signUpHint': ' · Sign up free for full access',
  'guest.signUp': 'Sign Up',
  'guest.dismiss': 'Dismiss',
} as const;

export type TextKey = keyof typeof en;
