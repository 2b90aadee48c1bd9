// A small DevTools-protocol relay between Playwright and the app's web engine. Playwright's
// connectOverCDP sends Browser.setDownloadBehavior, which Qt WebEngine refuses ("Browser
// context management is not supported"); the relay answers that one call itself and passes
// everything else through unchanged.
import { WebSocket, WebSocketServer } from 'ws';
import type { AddressInfo } from 'node:net';

const ANSWERED_HERE = new Set(['Browser.setDownloadBehavior']);

export interface CdpRelay {
  endpoint: string; // ws:// address for chromium.connectOverCDP
  close(): Promise<void>;
}

export async function startCdpRelay(upstreamUrl: string): Promise<CdpRelay> {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  const sockets = new Set<WebSocket>();

  server.on('connection', (client) => {
    sockets.add(client);
    const upstream = new WebSocket(upstreamUrl, { perMessageDeflate: false, maxPayload: 512 * 1024 * 1024 });
    sockets.add(upstream);
    const waiting: string[] = [];
    upstream.on('open', () => {
      for (const m of waiting.splice(0)) upstream.send(m);
    });
    upstream.on('message', (data, isBinary) => {
      if (client.readyState === WebSocket.OPEN) client.send(data, { binary: isBinary });
    });
    // The web engine takes text frames only; a binary frame makes it drop the connection.
    client.on('message', (raw) => {
      const data = raw.toString();
      try {
        const message = JSON.parse(data);
        if (ANSWERED_HERE.has(message.method)) {
          const reply: Record<string, unknown> = { id: message.id, result: {} };
          if (message.sessionId) reply.sessionId = message.sessionId;
          client.send(JSON.stringify(reply));
          return;
        }
      } catch {
        // not JSON: pass it on as it is
      }
      if (upstream.readyState === WebSocket.OPEN) upstream.send(data);
      else waiting.push(data);
    });
    const closeBoth = () => {
      client.close();
      upstream.close();
    };
    client.on('close', closeBoth);
    upstream.on('close', closeBoth);
    client.on('error', closeBoth);
    upstream.on('error', closeBoth);
  });

  const { port } = server.address() as AddressInfo;
  return {
    endpoint: `ws://127.0.0.1:${port}/devtools/browser`,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.terminate();
        server.close(() => resolve());
      }),
  };
}
