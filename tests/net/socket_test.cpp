/*
 * Exercises Socket over real loopback connections: receive flags and limits, timeouts, closed
 * peers, calls out of order, bounded connects, UDP and sends that cannot finish. Many tests start
 * from a ConnectedPair, which holds a listener, a client and the accepted server side in one
 * thread. Failures are checked through last_error_get(), which gives Winsock numbers or the
 * library's own codes, right after the call concerned. Ports are chosen by the system, so no test
 * needs a fixed one.
 */
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "net_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace socket_test {

namespace {

    // Makes the socket listen on a free loopback port; the port.
    int listener_open(Socket& listener, int backlog = 100)
    {
        // The checks are EXPECT and not ASSERT because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(listener.create());
        // Port 0 asks the system for a free port, so the real number can be read only after the
        // bind.
        listener.local_port = 0;
        listener.backlog = backlog;
        EXPECT_TRUE(listener.bind_to(loopback_address()));
        EXPECT_TRUE(listener.listen());
        int port = 0;
        EXPECT_TRUE(listener.local_address_get(nullptr, &port));
        return port;
    }

    // A listener on a free loopback port with one accepted connection from a client.
    struct ConnectedPair {
        Socket listener;
        Socket client;
        Socket server;

        // Connecting before accepting works in a single thread because the system completes the
        // handshake and queues the connection on the listener.
        ConnectedPair()
        {
            const int port = listener_open(listener);
            EXPECT_TRUE(client.create());
            client.remote_port = port;
            EXPECT_TRUE(client.connect_to(loopback_address()));
            EXPECT_TRUE(listener.accept(server));
        }

        // Waits until the server side has n bytes to read.
        void await_bytes(int32_t n)
        {
            // A peek waits for the first byte without taking it; loopback data of one send arrives whole.
            char byte;
            // This timeout stays set on the server afterwards, so a test that wants a shorter one
            // has to set it after calling await_bytes().
            server.timeout = 5000;
            // The loop also ends when a peek fails, for example on the timeout; the assertion
            // below then reports the missing bytes.
            while (server.bytes_available() < n && server.receive(&byte, 1, RECEIVE_PEEK) == 1) { }
            ASSERT_GE(server.bytes_available(), n);
        }
    };

} // namespace

TEST(Socket, ReceiveSizeLimits)
{
    ConnectedPair pair;
    char buffer[16];
    struct Case {
        int32_t size;
        int error;
    } cases[] = { { 0, WSAEINVAL }, { SOCKET_RECEIVE_MAX + 1, WSAEINVAL }, { SOCKET_RECEIVE_MAX, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        String target;
        // The result is 0 in all three cases, as nothing has been sent, so only the error code
        // tells a refused size from an accepted one. RECEIVE_NO_WAIT keeps the accepted size from
        // waiting for data.
        EXPECT_EQ(pair.server.receive_string(target, c.size, RECEIVE_NO_WAIT), 0);
        EXPECT_EQ(pair.server.last_error_get(), c.error);
    }
    EXPECT_EQ(pair.server.receive(nullptr, 4, 0), 0);
    EXPECT_EQ(pair.server.last_error_get(), WSAEINVAL);
    (void)buffer;
}

TEST(Socket, ReceiveReturnsWhatIsWaitingWithoutTheExactFlag)
{
    ConnectedPair pair;
    ASSERT_TRUE(pair.client.send("0123456789", 10));
    pair.await_bytes(10);
    char buffer[32] = {};
    EXPECT_EQ(pair.server.receive(buffer, 4, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Asking for 32 bytes returns the 6 still waiting and does not wait for more.
    EXPECT_EQ(pair.server.receive(buffer, 32, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
}

TEST(Socket, ExactReceiveThatTimesOutKeepsThePartialData)
{
    ConnectedPair pair;
    ASSERT_TRUE(pair.client.send("0123456789", 10));
    pair.await_bytes(10);
    pair.server.timeout = 150;
    char buffer[32] = {};
    // Only 10 of the 20 bytes ever arrive. The call returns that count and also sets the timeout
    // error, so a caller of an exact receive has to compare the count with what it asked for.
    EXPECT_EQ(pair.server.receive(buffer, 20, RECEIVE_EXACT), 10);
    EXPECT_EQ(pair.server.last_error_get(), WSAETIMEDOUT);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_STREQ(pair.server.error_text_get().data(), "code 10060: timeout error waiting for response");
}

TEST(Socket, NoWaitWithNothingWaitingReturnsAtOnce)
{
    ConnectedPair pair;
    char buffer[4];
    EXPECT_EQ(pair.server.receive(buffer, 4, RECEIVE_NO_WAIT), 0);
    // Finding nothing is not an error here: the result is 0 and the error code is 0 as well.
    EXPECT_EQ(pair.server.last_error_get(), 0);
    EXPECT_STREQ(pair.server.error_text_get().data(), "");
}

TEST(Socket, StringTargetKeepsOldTextOnlyWhenAppending)
{
    ConnectedPair pair;
    ASSERT_TRUE(pair.client.send("abc", 3));
    pair.await_bytes(3);
    pair.server.timeout = 100;
    String text("old:");
    EXPECT_EQ(pair.server.receive_string(text, 3, RECEIVE_EXACT | RECEIVE_APPEND), 3);
    EXPECT_STREQ(text.data(), "old:abc");

    ASSERT_TRUE(pair.client.send("de", 2));
    pair.await_bytes(2);
    pair.server.timeout = 100;
    // Without RECEIVE_APPEND the old text goes even though the receive times out, and the 2 bytes
    // that did arrive of the 5 are kept.
    EXPECT_EQ(pair.server.receive_string(text, 5, RECEIVE_EXACT), 2);
    EXPECT_EQ(pair.server.last_error_get(), WSAETIMEDOUT);
    EXPECT_STREQ(text.data(), "de");
}

TEST(Socket, PeerCloseEndsAReceiveAndIsSeen)
{
    ConnectedPair pair;
    ASSERT_TRUE(pair.client.send("x", 1));
    pair.await_bytes(1);
    EXPECT_FALSE(pair.server.connection_closed()); // unread data
    char byte;
    // Takes the waiting byte first, so that the next receive meets nothing but the close.
    EXPECT_EQ(pair.server.receive(&byte, 1, 0), 1);
    pair.client.close();
    pair.server.timeout = 5000;
    EXPECT_EQ(pair.server.receive(&byte, 1, 0), 0);
    // Even an orderly close by the peer is reported as a reset, which tells it from a timeout,
    // where the count can be 0 too.
    EXPECT_EQ(pair.server.last_error_get(), WSAECONNRESET);
    EXPECT_TRUE(pair.server.connection_closed());
}

TEST(Socket, ByteStreamReadIsExact)
{
    ConnectedPair pair;
    ASSERT_TRUE(pair.client.write("hello world", 11));
    char buffer[11];
    pair.server.timeout = 2000;
    // No await_bytes() is needed: read() itself waits until all 11 bytes are there, and gives only
    // success or failure, not a count.
    EXPECT_TRUE(pair.server.read(buffer, 11));
    EXPECT_EQ(std::string(buffer, 11), "hello world");
    pair.server.timeout = 50;
    EXPECT_FALSE(pair.server.read(buffer, 1));
}

TEST(Socket, CallOrderErrorsTable)
{
    Socket unbound;
    ASSERT_TRUE(unbound.create());
    // Each block leaves out one step of the setup and checks the code for it. Here the socket has
    // a handle but was never bound, which has a code of the library's own.
    EXPECT_FALSE(unbound.listen());
    EXPECT_EQ(unbound.last_error_get(), SOCKET_ERROR_LISTEN_UNBOUND);
    EXPECT_STREQ(unbound.error_description_get().data(), "cannot listen on unbound socket");
    Socket target;
    // The socket is not listening, so accept() fails with a different code than listen() did.
    EXPECT_FALSE(unbound.accept(target));
    EXPECT_EQ(unbound.last_error_get(), WSAEADDRNOTAVAIL);

    Socket no_port;
    ASSERT_TRUE(no_port.create());
    // Neither a remote address nor a remote port has been set.
    EXPECT_FALSE(no_port.connect());
    EXPECT_EQ(no_port.last_error_get(), WSAEINVAL);

    Socket no_handle;
    EXPECT_FALSE(no_handle.listen());
    EXPECT_EQ(no_handle.last_error_get(), WSAENOTSOCK);
    // Closing a socket that has no handle returns -1.
    EXPECT_EQ(no_handle.close(), -1);

    Socket unconnected;
    ASSERT_TRUE(unconnected.create());
    EXPECT_FALSE(unconnected.send("x", 1));
    EXPECT_EQ(unconnected.last_error_get(), WSAENOTCONN);
    // The same unconnected socket now reports the bad argument: a null pointer is noticed before
    // the missing connection.
    EXPECT_FALSE(unconnected.send(nullptr, 1));
    EXPECT_EQ(unconnected.last_error_get(), WSAEINVAL);
}

TEST(Socket, RefusedConnectionGives10061)
{
    // A port that was just free: bind, note it, close.
    Socket probe;
    ASSERT_TRUE(probe.create());
    probe.local_port = 0;
    ASSERT_TRUE(probe.bind_to(loopback_address()));
    int port = 0;
    ASSERT_TRUE(probe.local_address_get(nullptr, &port));
    probe.close();

    Socket client;
    ASSERT_TRUE(client.create());
    client.remote_port = port;
    EXPECT_FALSE(client.connect_to(loopback_address()));
    EXPECT_EQ(client.last_error_get(), WSAECONNREFUSED);
    EXPECT_STREQ(client.error_description_get().data(), "connection actively refused");
    EXPECT_TRUE(client.has_handle()); // the caller closes it
}

TEST(Socket, BoundedConnectSucceedsAndLeavesTheSocketBlocking)
{
    Socket listener;
    const int port = listener_open(listener);
    Socket client;
    ASSERT_TRUE(client.create());
    client.remote_port = port;
    client.connect_timeout = 5000;
    ASSERT_TRUE(client.connect_to(loopback_address()));
    // The time limit must not leave the socket in non-blocking mode, or later receives would
    // behave differently from those after a plain connect.
    EXPECT_FALSE(client.non_blocking_get());
    Socket server;
    ASSERT_TRUE(listener.accept(server));
    ASSERT_TRUE(server.send("hello", 5));
    char text[6] = {};
    client.timeout = 5000;
    EXPECT_EQ(client.receive(text, 5, RECEIVE_EXACT), 5);
    EXPECT_STREQ(text, "hello");
}

TEST(Socket, BoundedConnectToAPeerThatNeverAnswersTimesOut)
{
    // A listener with a backlog of 0 that never accepts: once its queue is full the system drops
    // further connection requests, so the next connect waits for an answer that never comes.
    Socket listener;
    const int port = listener_open(listener, 0);

    // How many connections a backlog of 0 lets in is up to the system, so the loop tries up to
    // eight times and stops at the first failure. The array keeps the earlier clients open, and
    // with them the queue full.
    Socket clients[8];
    int timed_out = -1;
    for (int i = 0; i < 8 && timed_out < 0; ++i) {
        ASSERT_TRUE(clients[i].create());
        clients[i].remote_port = port;
        clients[i].connect_timeout = 300;
        if (!clients[i].connect_to(loopback_address()))
            timed_out = i;
    }
    // The value is -1 if no connect failed and 0 if the very first did. Both end the test here,
    // which also keeps the index below in range.
    ASSERT_GE(timed_out, 1) << "the queue should take at least one connection";
    EXPECT_EQ(clients[timed_out].last_error_get(), WSAETIMEDOUT);
    EXPECT_FALSE(clients[timed_out].non_blocking_get());
    EXPECT_TRUE(clients[timed_out].has_handle());
}

TEST(Socket, UdpSendsWithoutAConnection)
{
    Socket receiver(SocketKind::Udp);
    ASSERT_TRUE(receiver.create());
    receiver.local_port = 0;
    ASSERT_TRUE(receiver.bind_to(loopback_address()));
    int port = 0;
    ASSERT_TRUE(receiver.local_address_get(nullptr, &port));

    Socket sender(SocketKind::Udp);
    ASSERT_TRUE(sender.create());
    sender.remote_address = loopback_address();
    sender.remote_port = port;
    // The huge size stands for the whole text up to its ending zero byte: the receiver gets 8
    // bytes, the length of "datagram".
    ASSERT_TRUE(sender.send("datagram", 0x7fffffff));

    receiver.timeout = 2000;
    String text;
    EXPECT_EQ(receiver.receive_string(text, 100, 0), 8);
    EXPECT_STREQ(text.data(), "datagram");
    IP_Address from;
    int from_port = 0;
    receiver.last_sender_get(from, from_port);
    EXPECT_EQ(from, loopback_address());
    int sender_port = 0;
    // The sender was never bound; the system gives it a port with the first send, so its address
    // is read only now.
    ASSERT_TRUE(sender.local_address_get(nullptr, &sender_port));
    EXPECT_EQ(from_port, sender_port);
}

TEST(Socket, NonBlockingSendThatWouldBlockSucceeds)
{
    ConnectedPair pair;
    // With a small send buffer and a server that never reads, 8 MiB cannot be taken in one go.
    ASSERT_TRUE(pair.client.send_buffer_size_set(4096));
    ASSERT_TRUE(pair.client.non_blocking_set(true));
    EXPECT_TRUE(pair.client.non_blocking_get());
    std::string big(8 * 1024 * 1024, 'x');
    // The send counts as a success although the error code says it would block, so a caller in
    // non-blocking mode has to look at the code as well as the result.
    EXPECT_TRUE(pair.client.send(big.data(), int32_t(big.size())));
    EXPECT_EQ(pair.client.last_error_get(), WSAEWOULDBLOCK);
    pair.client.close();
    // Closing also resets the mode.
    EXPECT_FALSE(pair.client.non_blocking_get());
}

TEST(Socket, SendToAClosedPeerFailsWithoutASignal)
{
    ConnectedPair pair;
    pair.server.close();
    std::string block(65536, 'y');
    bool sent = true;
    // The first sends may still succeed, since the system learns of the closed peer only from its
    // answer to data. The loop therefore repeats until one fails, at most 100 times. A SIGPIPE on
    // the way would end the test program.
    for (int i = 0; i < 100 && sent; ++i)
        sent = pair.client.send(block.data(), int32_t(block.size()));
    EXPECT_FALSE(sent);
    EXPECT_EQ(pair.client.last_error_get(), WSAECONNRESET);
    EXPECT_FALSE(pair.client.has_handle()); // a reset closes the socket
}

TEST(SocketError, TextsOfOwnAndSystemCodes)
{
    // Two different codes, 10051 and 10065, share one text.
    EXPECT_STREQ(socket_error_text(10051).data(), "no route to remote host");
    EXPECT_STREQ(socket_error_text(10065).data(), "no route to remote host");
    EXPECT_STREQ(
        socket_error_text(11004).data(), "host found, but no DNS record of the specified type exists");
    EXPECT_STREQ(socket_error_text(-2).data(), "the proxy server failed");
    // The wording is the system's and may vary, so the test asks only that there is some.
    EXPECT_FALSE(socket_error_text(10062).is_empty()); // from the system
}

} // namespace socket_test
