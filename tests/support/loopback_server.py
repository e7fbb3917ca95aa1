"""The HTTPS plumbing of the Python test peers: a threading server on
127.0.0.1 with the given certificate, its port written to FOLDER/port once
it listens."""
import http.server
import os
import ssl


def serve(folder, certificate, key, handler, refused=None):
    """Serves `handler` until killed; `refused(error)` hears of each failed
    TLS handshake."""

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def get_request(self):
            connection, address = self.socket.accept()
            try:
                return self.context.wrap_socket(connection, server_side=True), address
            except (ssl.SSLError, OSError) as error:
                if refused:
                    refused(error)
                connection.close()
                raise

    server = Server(("127.0.0.1", 0), handler)
    server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.context.load_cert_chain(certificate, key)
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w", encoding="ascii") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()
