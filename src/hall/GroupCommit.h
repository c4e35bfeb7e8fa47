#pragma once
// Submissions from many threads committed by a few (one for a store with one writer), in
// batches: each batch is every submission waiting when a committing thread is free, in one
// transaction, so that one sync of the store's log serves them all. A submission is answered
// once its batch has committed.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "hall/Store.h"

namespace zendrak::hall {

class GroupCommit {
  public:
    using Batch = std::vector<const Submission*>;
    struct Steps {
        // Stores the whole batch in one transaction, a result for each in order; throws
        // StoreError (nothing stored) when it cannot. A batch that fails is tried again one
        // submission at a time, so that one submission's failure stays its own.
        std::function<void(const Batch&, std::vector<SubmitResult>&)> commit;
        // After each batch, before any of it is answered: what was stored (no failure).
        std::function<void(const std::vector<SubmitResult>&,
                           const std::vector<std::exception_ptr>&)>
            committed;
        // After each batch's answers.
        std::function<void()> answered;
    };

    explicit GroupCommit(Steps steps, int threads = 1) : steps_(std::move(steps)) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { loop(); });
        }
    }
    // Commits what is queued, then stops.
    ~GroupCommit() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
    }
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Waits for the batch the submission goes in; throws what its commit threw.
    SubmitResult submit(const Submission& submission) {
        std::promise<SubmitResult> promise;
        std::future<SubmitResult> done = promise.get_future();
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (stopping_) {
                throw StoreError("the store is closing");
            }
            queue_.push_back(Job{&submission, std::move(promise)});
        }
        ready_.notify_one();
        return done.get();
    }

  private:
    struct Job {
        const Submission* submission;
        std::promise<SubmitResult> result;
    };

    bool commit(const Batch& batch, std::vector<SubmitResult>& results,
                std::exception_ptr& failure) {
        try {
            steps_.commit(batch, results);
            return true;
        } catch (const StoreError&) {
            failure = std::current_exception();
            return false;
        }
    }

    void loop() {
        for (;;) {
            std::deque<Job> jobs;
            {
                std::unique_lock<std::mutex> hold(lock_);
                ready_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return; // stopping, and every submission answered
                }
                jobs.swap(queue_);
            }
            Batch batch;
            for (const Job& job : jobs) {
                batch.push_back(job.submission);
            }
            std::vector<SubmitResult> results(batch.size());
            std::vector<std::exception_ptr> failures(batch.size());
            std::exception_ptr failure;
            if (!commit(batch, results, failure)) {
                if (batch.size() == 1) {
                    failures[0] = failure;
                } else {
                    for (std::size_t i = 0; i < batch.size(); ++i) {
                        std::vector<SubmitResult> one(1);
                        if (commit({batch[i]}, one, failures[i])) {
                            results[i] = std::move(one[0]);
                        }
                    }
                }
            }
            if (steps_.committed) {
                steps_.committed(results, failures);
            }
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                if (failures[i]) {
                    jobs[i].result.set_exception(failures[i]);
                } else {
                    jobs[i].result.set_value(std::move(results[i]));
                }
            }
            if (steps_.answered) {
                steps_.answered();
            }
        }
    }

    Steps steps_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zendrak::hall
