import { render } from 'preact';

// Placeholder start: the application shell replaces this with the real workspace.
function App() {
  return <main><h1>Nolvara</h1></main>;
}

render(<App />, document.getElementById('app')!);
