import { createRoot } from 'react-dom/client';

function App() {
  return <div id="app-root">Veko Terminal</div>;
}

createRoot(document.getElementById('root')!).render(<App />);
