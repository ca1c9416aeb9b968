// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { DashboardStore } from '../../data/dashboardStore';
import { click, render, texts, unmountAll } from '../../top/testRender';
import SectorsWidget from './body';

afterEach(unmountAll);

it('sorts by the chosen period, grades each cell and marks missing values', async () => {
  DashboardStore.setState({ data: null, loading: true });
  const host = await render(<SectorsWidget widgetId="sectors" />);
  expect(host.textContent).toBe('Loading sectors...');

  act(() =>
    DashboardStore.setState({
      loading: false,
      lastFullUpdated: Date.now(),
      data: {
        marketBreadth: { marketAvgChange: -0.42 },
        sectorPerformance: [
          { sector: 'Technology', avgChange: 1.5 },
          { sector: 'Energy', avgChange: -3.2 },
          { sector: 'Utilities', avgChange: 0.2 },
        ],
        sectorMultiTimeframe: [
          { sector: 'Energy', returns: { '1W': 6 } },
          { sector: 'Technology', returns: { '1W': -2 } },
        ],
      },
    }),
  );
  expect(host.querySelector('.vm-sector-head')!.textContent).toBe('Mkt -0.42%');
  expect(host.querySelector('.vm-sector-head span')!.className).toBe('vm-down');
  expect(texts(host, 'thead th')).toEqual(['Sector', '1D ▼', '1W', '1M', '3M', 'YTD', '1Y']);
  expect(texts(host, 'tbody th')).toEqual(['Tech', 'Utils', 'Energy']);
  const firstRow = host.querySelector('tbody tr')!;
  expect(texts(firstRow, 'td').slice(0, 3)).toEqual(['+1.50%', '-2.00%', '---']);
  expect([...firstRow.querySelectorAll('td')].slice(0, 3).map((td) => td.className)).toEqual([
    'vm-grade-up',
    'vm-grade-down',
    'vm-grade-neutral',
  ]);

  click(host.querySelectorAll('thead button')[1]);
  expect(texts(host, 'tbody th')).toEqual(['Energy', 'Utils', 'Tech']);
  expect(host.querySelector('[aria-sort="descending"]')!.textContent).toBe('1W ▼');
});
