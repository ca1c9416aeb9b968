import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportError } from '../reporting';
import { translate } from '../i18n';

interface Props {
  scope: string;
  children: ReactNode;
}

interface State {
  error: unknown;
  hasError: boolean;
}

export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null, hasError: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, hasError: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary]', error, info.componentStack);
    reportError(error, {
      tags: { boundary: this.props.scope },
      contexts: { react: { componentStack: info.componentStack ?? '' } },
    });
  }

  private retry = () => this.setState({ error: null, hasError: false });

  override render(): ReactNode {
    if (!this.state.hasError) return this.props.children;
    return (
      <div className="vk-boundary" role="alert" data-scope={this.props.scope}>
        <p>{translate('boundary.title')}</p>
        <button type="button" className="vk-button" onClick={this.retry}>
          {translate('boundary.retry')}
        </button>
      </div>
    );
  }
}
